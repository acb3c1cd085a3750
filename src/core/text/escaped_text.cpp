/*
 * Copies each run of printable bytes whole and replaces every other byte with a four-character
 * escape.
 */
#include "text/escaped_text.h"

#include <algorithm>

namespace corvex {
namespace {

bool ShownAsItStands(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // The backslash is escaped too, so an input "\x41" comes out as "\x5Cx41" and cannot be read as
  // an escape.
  return byte >= 0x20 && byte < 0x7F && c != '\\';
}

}  // namespace

std::string EscapedText(std::string_view text) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    // Runs of printable characters go in whole.
    const auto run = std::ranges::find_if_not(text, ShownAsItStands);
    const auto length = static_cast<std::size_t>(run - text.begin());
    shown.append(text.substr(0, length));
    if (length == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[length]);
    // For byte 0x0A, the high nibble 0 gives "0" and the low nibble A gives "A", making "\x0A".
    shown.append("\\x").push_back(kDigits[byte >> 4U]);
    shown.push_back(kDigits[byte & 0xFU]);
    text.remove_prefix(length + 1);
  }
  return shown;
}

}  // namespace corvex
