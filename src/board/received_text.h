// One text the board received, as the frame parser delimited it.
#pragma once

#include <string>

#include "board_error.h"

namespace corvex::board {

struct ReceivedText {
  enum class Kind {
    kFrame,      // a well-formed command frame; payload holds the text between "0304" and "0000"
    kUnframed,   // a text without a frame header, ended by silence
    kMalformed,  // a frame that failed its checks; error says which
  };

  Kind kind = Kind::kUnframed;
  std::string text;  // everything received for it (cut at kMaxTextChars)
  std::string payload;
  BoardError error = BoardError::kMalformed;
};

}  // namespace corvex::board
