#include "board_error.h"

#include <cstdio>

namespace corvex::board {

std::string ErrorReport(BoardError error) {
  char text[8];
  std::snprintf(text, sizeof text, "[x%02d]", static_cast<int>(error));
  return text;
}

}  // namespace corvex::board
