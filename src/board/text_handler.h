// The firmware's answer to an unframed text (one sent without the frame header, such as the
// host's exit text).
#pragma once

#include <string_view>

#include "board_state.h"
#include "command_handler.h"

namespace corvex::board {

class TextHandler {
 public:
  virtual ~TextHandler() = default;

  [[nodiscard]] virtual bool Accepts(std::string_view text) const = 0;

  virtual Reply Handle(std::string_view text, BoardState& state) = 0;

  // Whether the answer ends with a line end, as the firmware's answers do; answers that a host
  // reads by their count end without one.
  [[nodiscard]] virtual bool EndsLine() const { return true; }
};

}  // namespace corvex::board
