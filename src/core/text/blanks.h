// What counts as blank in the texts the program reads. Test programs take every white-space
// character as a blank; pattern files, read line by line, keep the line feed out of it; a
// pattern's bit columns allow only spaces and tabs between their digits.
#pragma once

#include <string_view>

namespace corvex {

// White space: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space other than the line feed, which ends a line before it is read.
constexpr bool IsBlankInLine(char c) { return c != '\n' && IsBlank(c); }

constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// `text` without the blanks it starts with; `isBlank` says what a blank is.
constexpr std::string_view SkipBlanks(std::string_view text, bool (*isBlank)(char) = IsBlank) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// `text` without the blanks it ends with.
constexpr std::string_view TrimTrailingBlanks(std::string_view text,
                                              bool (*isBlank)(char) = IsBlank) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// `text` without the blanks it starts and ends with.
constexpr std::string_view TrimBlanks(std::string_view text, bool (*isBlank)(char) = IsBlank) {
  return TrimTrailingBlanks(SkipBlanks(text, isBlank), isBlank);
}

}  // namespace corvex
