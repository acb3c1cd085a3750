// The program's message patterns are printf patterns ("Short %s", "expecting %d words"); this
// fills one in. The compiler checks the arguments against the pattern, which is therefore always
// a constant the compiler can see: a string literal or a constexpr message.
#pragma once

#include <cstdarg>
#include <string>

namespace corvex {

[[gnu::format(printf, 1, 2)]] std::string FormatText(const char* pattern, ...);

// The same for a variadic function of its own, which carries the format attribute itself.
[[gnu::format(printf, 1, 0)]] std::string FormatTextList(const char* pattern,
                                                         std::va_list arguments);

}  // namespace corvex
