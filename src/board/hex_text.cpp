/*
 * Converts between bytes and the hex text of the wire; parsing builds on HexDigitValue and
 * ParseHexNumber, and output goes through HexText, which BracketedByte wraps.
 */
#include "hex_text.h"

namespace corvex::board {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<unsigned> ParseHexNumber(std::string_view text) {
  constexpr std::size_t kMaxDigits = 4;
  // At most four digits keep the value within 0xFFFF, so the sum cannot overflow; "1A" runs 0*16+1
  // = 1, then 1*16+10 = 26.
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
  // An empty text has even length and yields an empty vector, not nullopt.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto value = ParseHexNumber(text.substr(i, 2));
    if (!value) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(*value));
  }
  return bytes;
}

std::string HexText(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    // High nibble first: 0x3C gives '3' then 'C'.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Example: 0x0E yields "[0E]".
std::string BracketedByte(std::uint8_t value) { return "[" + HexText({&value, 1}) + "]"; }

}  // namespace corvex::board
