// ISO 15693 tags as the reader chip hears them. The chip listens for them while its ISO
// control register holds 0x00 to 0x07 (bit 0: coding 1 out of 256, bit 1: high data rate,
// bit 2: double sub-carrier); the tags answer with the sub-carrier and data rate their request
// flags (0x01, 0x02) ask for, so when those differ from the register the chip hears nothing,
// though the tags did what they were told.
//
// "14" + flags + "01" + [AFI, flag 0x10] + mask length + mask (least significant byte first):
//   the inventory. One bracket group per slot, 16 of them (one with flag 0x20): "[]" for an
//   empty slot, "[UID,RR]" for one tag (UID least significant byte first, RR its RSSI),
//   "[z,RR]" for two or more (RR the strongest of each RSSI part). A tag answers in the slot
//   its UID's four bits above the mask give, unless it is quiet, its UID does not end in the
//   mask, or the AFI does not match. Not set for ISO 15693: every slot empty.
// "18" + flags + command + [manufacturer code, custom commands] + [UID, flag 0x20] + parameters:
//   every other request. The tags it reaches (the addressed one, the selected one with flag
//   0x10, else all that are not quiet) answer "[" + response flags 00 + data + "]" or
//   "[01" + error code + "]"; "[]" when none answers, "[z]" when their answers differ.
// Requests the firmware does not send: "[x05]"; while the chip is switched off: "[x06]".
#pragma once

#include "responders/protocol_responder.h"

namespace corvex::board {

class Iso15693Responder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kInventory = 0x14;

  Iso15693Responder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
