#include "board_error.h"

#include <cstdio>

namespace corvex::board {

std::string ErrorReport(BoardError error) {
  char text[8];
  std::snprintf(text, sizeof text, "[x%02X]", static_cast<unsigned>(error));
  return text;
}

}  // namespace corvex::board
