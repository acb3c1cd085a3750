/*
 * Reads bytes out of hex payload text on demand, without copying. LittleEndian builds on Byte, so
 * a masked or non-hex digit anywhere in its range yields nothing.
 */
#include "decode/payload_text.h"

#include <array>

namespace corvex::decode {
namespace {

std::optional<unsigned> DigitValue(char digit) {
  // Both upper and lower case are read; '*' and any other character yield nothing.
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<unsigned> PayloadText::Byte(std::size_t index) const {
  if (index >= ByteCount()) return std::nullopt;
  const auto high = DigitValue(digits_[index * 2]);
  const auto low = DigitValue(digits_[(index * 2) + 1]);
  if (!high || !low) return std::nullopt;
  return (*high << 4U) | *low;
}

std::string_view PayloadText::Bytes(std::size_t first, std::size_t count) const {
  // A start at or past the last digit gives empty; otherwise substr cuts the count at the end.
  if (first * 2 >= digits_.size()) return {};
  const std::size_t digits = count == std::string_view::npos ? count : count * 2;
  return digits_.substr(first * 2, digits);
}

std::optional<unsigned> PayloadText::LittleEndian(std::size_t first, std::size_t count) const {
  unsigned value = 0;
  // Reads from the highest byte down, shifting left each time: "3412" gives 0x12, then 0x1234. A
  // count of 0 gives 0.
  for (std::size_t i = count; i-- > 0;) {
    const auto byte = Byte(first + i);
    if (!byte) return std::nullopt;
    value = (value << 8U) | *byte;
  }
  return value;
}

std::string HexByte(unsigned value) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  // Only the low eight bits of value are used.
  return {kDigits[(value >> 4U) & 0xFU], kDigits[value & 0xFU]};
}

std::string ReversedBytes(std::string_view digits) {
  std::string reversed;
  reversed.reserve(digits.size());
  const std::size_t whole = digits.size() / 2;
  for (std::size_t i = whole; i-- > 0;) reversed.append(digits.substr(i * 2, 2));
  if (digits.size() % 2 != 0) reversed.push_back(digits.back());
  return reversed;
}

}  // namespace corvex::decode
