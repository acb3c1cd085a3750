// The program's message patterns are printf patterns ("Short %s", "expecting %d words"); this
// fills one in.
#pragma once

#include <cstdio>
#include <string>

namespace corvex {

// Every caller passes arguments that match its pattern.
template <typename... Arguments>
std::string FormatText(const char* pattern, Arguments... arguments) {
  const int length = std::snprintf(nullptr, 0, pattern, arguments...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, arguments...);
  return text;
}

}  // namespace corvex
