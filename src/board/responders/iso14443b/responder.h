// ISO 14443B cards as the reader chip hears them, while its ISO control register holds 0x0C to
// 0x0F (Type B at 106 to 848 kbit/s). The firmware runs the card's anticollision itself:
//
// "B0" + option byte (Request) and "B1" + option byte (Wake up): one ATQB group per card that
//   answers ("[501122334400000001008111]"), "[]" when none does. A card answers Request unless
//   it is halted or was chosen by ATTRIB; Wake up also wakes the halted ones.
// "18" + request: passed to the cards, which answer as such cards would: ATTRIB ("1D" + PUPI +
//   Param 1 to 4) chooses the card of that PUPI that has answered, which confirms with its CID
//   ("[0C]" for CID C); HLTB ("50" + PUPI) halts the card of that PUPI ("[00]"). Anything else
//   goes unanswered: "[]".
// Other lengths of "B0" and "B1": "[x05]"; while the chip is switched off: "[x06]".
#pragma once

#include "responders/protocol_responder.h"

namespace corvex::board {

class Iso14443BResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kRequest = 0xB0;
  static constexpr std::uint8_t kWakeUp = 0xB1;

  Iso14443BResponder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
