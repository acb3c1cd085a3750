// FeliCa cards as the reader chip hears them, while its ISO control register holds 0x1A or
// 0x1B (212 or 424 kbit/s); they answer at either speed.
//
// "44" + time-slot byte (00, 01, 03, 07 or 0F: 1, 2, 4, 8 or 16 slots): Polling. The cards
//   answer one each in its own slot, in the order of the field, as far as the slots go:
//   "[1201" + IDm + PMm + "]" per card, "[]" when none answers. Another slot byte: "[x05]".
// "18" + command word + ...: Check (0006) and Update (0008) need the card's IDm and a list of
//   1 to 16 services; without one the firmware refuses them with its error report "[xA1]".
//   The cards keep no blocks, so a well-formed one goes unanswered: "[]". Any other command
//   word: "[x05]".
// While the chip is switched off: "[x06]".
#pragma once

#include <array>
#include <string>

#include "responders/protocol_responder.h"

namespace corvex::board {

// Polling's time-slot byte: one slot fewer than a power of two, 1 to 16 slots.
[[nodiscard]] bool ValidPollingSlots(std::uint8_t slots);

// One answer to Polling, without its brackets: length and response code, IDm, PMm.
[[nodiscard]] std::string PollingAnswer(const std::array<std::uint8_t, 8>& idm,
                                        const std::array<std::uint8_t, 8>& pmm);

class FeliCaResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kPolling = 0x44;

  FeliCaResponder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
