/*
 * Answers command 18 by handing the bytes after the code to the responder that the chip registers
 * select.
 */
#include "air_requests.h"

#include "board_error.h"

namespace corvex::board {

Reply AirRequests::Handle(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                          BoardState& state) {
  // A switched-off chip is reported before an empty request is checked.
  if (!state.chipEnabled) return ErrorReport(BoardError::kChipDisabled);
  if (params.empty()) return ErrorReport(BoardError::kBadParameters);
  AirResponder* responder = registry_.FindResponder(state.registers);
  if (responder == nullptr) return "[]";
  return responder->Transceive(params, state);
}

}  // namespace corvex::board
