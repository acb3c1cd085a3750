// Brisa tags as the reader chip hears them, while its ISO control register holds 0x13. A request
// starts with the request word: the command code times 8, plus 2 when a SID follows.
//
// "34" + request word 0050 or 0052 + 00 or 80: the SID poll. Every tag that is not quiet answers
//   with one group, in the field's order: "[SID]", or with 80 "[SID,BBSS]" (BB the number of
//   blocks minus one, SS the bytes per block); "[]" when none answers or the chip is not set for
//   Brisa. Any other poll: "[x05]".
// "18" + request word + [SID] + parameters: every other request. The tags it reaches (the one
//   named, quiet or not, else all that are not quiet) answer "[00" + data + "]" or "[01" +
//   error code + "]" (status_answer.h); "[]" when none answers, "[z]" when their answers differ.
//     03 Get Version                  -> the tag's version
//     01 Get Block      block         -> the block
//     05 Put Block      block data    -> the block written
//     07 Put Block Lock block data    -> the block written and locked
//     08 Lock Block     block         -> the block locked
//     0B Quiet                        -> no answer; the tag answers only requests naming it
// While the chip is switched off: "[x06]".
#pragma once

#include "responders/protocol_responder.h"

namespace corvex::board {

class BrisaResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kSidPoll = 0x34;

  BrisaResponder();

  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
