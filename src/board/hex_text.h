// Hexadecimal text as it crosses the wire: two digits per byte, either case accepted on input
// (hosts send register values as typed), upper case on output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::board {

// The value of one hex digit, either case; -1 when `c` is not a hex digit.
[[nodiscard]] int HexDigitValue(char c);

// The bytes of a text of hex digit pairs; nullopt when the length is odd or a character is not
// a hex digit.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

// The value of a text of hex digits (at most 4); nullopt when it is empty or not all hex.
[[nodiscard]] std::optional<unsigned> ParseHexNumber(std::string_view text);

// Two upper-case digits per byte, in the order given.
[[nodiscard]] std::string HexText(std::span<const std::uint8_t> bytes);

// "[XX]": one register value the way the firmware reports values.
[[nodiscard]] std::string BracketedByte(std::uint8_t value);

}  // namespace corvex::board
