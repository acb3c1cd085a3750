/*
 * Fills in a printf pattern in two passes: the first measures the text, the second writes it into
 * a string of exactly that size.
 */
#include "format_text.h"

#include <cstdio>

namespace corvex {

std::string FormatText(const char* pattern, ...) {
  std::va_list arguments;
  va_start(arguments, pattern);
  std::string text = FormatTextList(pattern, arguments);
  va_end(arguments);
  return text;
}

std::string FormatTextList(const char* pattern, std::va_list arguments) {
  std::va_list measuring;
  // vsnprintf consumes the list it is given, so measuring uses a copy and leaves the original for
  // writing.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
  va_end(measuring);
  // An empty result and a formatting error (a negative length) both yield "".
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  // The extra byte is for the terminating NUL, which std::string keeps just past its size.
  std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
  return text;
}

}  // namespace corvex
