// ISO 14443A cards as the reader chip hears them, while its ISO control register holds 0x08 to
// 0x0B (Type A at 106 to 848 kbit/s). The firmware runs the card's anticollision itself:
//
// "A0" + "01": every card in the field, woken if halted, one group each in the form a host
//   selects it by: each cascade level's UID bytes and check byte (the cascade tags are not
//   sent). "[]" when no card answers. The firmware halts each card it has found.
// "A2" + a card's UID in that form (5, 9 or 13 bytes): wakes the cards, selects the one it
//   names and reports its SAK ("[20]"); "[]" when none has that UID.
// "18" + request: passed to the selected card, which answers as such a card would:
//   HLTA ("5000") and Deselect ("C0") put it to sleep, RATS ("E0" + FSDI and CID) brings its
//   ATS when it speaks ISO 14443-4, and PPS ("D" + CID, "11", PPS1) straight after the ATS
//   brings the PPSS back when the card offers the divisors asked for. Anything else, or a
//   request for a sleeping card, goes unanswered: "[]".
// Other lengths of "A0" and "A2": "[x05]"; while the chip is switched off: "[x06]".
#pragma once

#include <vector>

#include "responders/protocol_responder.h"

namespace corvex::board {

// A UID the way anticollision delivers it: each cascade level's UID bytes followed by its check
// byte, the exclusive or of the level's four bytes (the cascade tag counted, not sent).
[[nodiscard]] std::vector<std::uint8_t> CascadeForm(const std::vector<std::uint8_t>& uid);

class Iso14443AResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kAnticollision = 0xA0;
  static constexpr std::uint8_t kSelect = 0xA2;

  Iso14443AResponder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
