/*
 * Formats a BoardError as its bracketed two-digit hex report, such as kInvalidServiceCount as
 * "[xA1]".
 */
#include "board_error.h"

#include <array>
#include <cstdio>

namespace corvex::board {

std::string ErrorReport(BoardError error) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "[x%02X]", static_cast<unsigned>(error));
  return text.data();
}

}  // namespace corvex::board
