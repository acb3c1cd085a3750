// EPC tags as the reader chip hears them, while its ISO control register holds 0x14.
//
// "54" + 00 (one slot) or 01 (four slots): Begin Round. One group per slot: "[]" for an empty
//   slot, "[EPC]" for a tag alone in it, "[z]" for two or more. With four slots a tag answers in
//   the slot that the two lowest bits of its EPC's last byte give. Ready tags take part; a tag
//   alone in its slot becomes identified and keeps out of the rounds until a Complete Reset.
//   Not set for EPC: every slot empty. Any other byte: "[x05]".
// "18" + command word + parameters: every other request, which reaches every tag not destroyed.
//   The tags answer "[00]" or "[01" + error code + "]" (status_answer.h); "[]" when none
//   answers, "[z]" when their answers differ.
//     0012 Complete Reset                 -> no answer; every tag ready again
//     0001 Block Write        block data  -> the byte written
//     0020 Lock Block         block       -> the block locked
//     0021 Lock Whole Memory              -> every block locked
//     0002 Destroy            EPC password -> the tag named, if the password is its own, answers
//                                            once and is silent for good; a wrong password
//                                            gets no answer
// While the chip is switched off: "[x06]".
#pragma once

#include "responders/protocol_responder.h"

namespace corvex::board {

class EpcResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kBeginRound = 0x54;

  EpcResponder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
