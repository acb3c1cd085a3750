// The accumulator of "math" lines: a number taken from the board's last reply, combined with
// constants, and written into the payload of a following "send" line in place of '!'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kNoReplyDataMessage = "No data in the last reply";

// The number after the reply's first '[', with the number after each further '[' (k = 1, 2,
// ...) shifted left by 8 x (k modulo 4) bits and added in with OR; nothing when the reply holds
// no '['. A block without hexadecimal digits adds nothing.
std::optional<std::uint32_t> ReplyMathValue(std::string_view reply);

// `value` combined with `operand` by the operator word's first character, '&' or '|'; any
// other leaves it as it is.
std::uint32_t CombineMathValue(std::uint32_t value, std::string_view op, std::uint32_t operand);

// `text` with its first '!' and everything after it replaced by `value`: when the two
// characters before the '!' read as the hexadecimal number 15, 16 or 17, its low three bytes in
// reverse order as six digits, else the value as (at least) two digits; upper case.
std::string InsertMathValue(std::string_view text, std::uint32_t value);

}  // namespace corvex
