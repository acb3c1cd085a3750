// The firmware's answer to an unframed text (one sent without the frame header, such as the
// host's exit text).
#pragma once

#include <cstddef>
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

  // How many of the text's characters must have come in before its answer can begin to go out:
  // all of them, unless the firmware answers the text part by part as it arrives.
  [[nodiscard]] virtual std::size_t CharsBeforeAnswer(std::string_view text) const {
    return text.size();
  }
};

}  // namespace corvex::board
