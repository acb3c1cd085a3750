/*
 * Escapes every byte that could break or blur a log line, so any text becomes exactly one
 * printable line.
 */
#include "printable_text.h"

#include <array>
#include <cstdio>

namespace corvex::board {

std::string Printable(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a literal "\x0D" in the text cannot be mistaken for an
    // escaped byte.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      line += c;
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
      line += escaped.data();
    }
  }
  return line;
}

}  // namespace corvex::board
