// A command payload as the log shows it: hexadecimal digits, two per byte, with the characters of
// a secret written as '*'. The first byte is the board's command code.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::decode {

class PayloadText {
 public:
  explicit PayloadText(std::string_view digits) : digits_(digits) {}

  [[nodiscard]] std::string_view Digits() const { return digits_; }
  // Whole bytes; an odd last digit is not one.
  [[nodiscard]] std::size_t ByteCount() const { return digits_.size() / 2; }
  [[nodiscard]] bool HasOddDigit() const { return digits_.size() % 2 != 0; }

  // The byte at `index`; nothing beyond the end, or when either digit is masked or no hex digit.
  [[nodiscard]] std::optional<unsigned> Byte(std::size_t index) const;
  // The board command code (byte 0).
  [[nodiscard]] std::optional<unsigned> Code() const { return Byte(0); }

  // The digits of `count` bytes from byte `first` as they stand (masked digits too), cut at the
  // end; npos: to the end, the odd digit included.
  [[nodiscard]] std::string_view Bytes(std::size_t first,
                                       std::size_t count = std::string_view::npos) const;

  // The bytes from `first` on as a little-endian number of `count` bytes (nothing when any is
  // missing or masked).
  [[nodiscard]] std::optional<unsigned> LittleEndian(std::size_t first, std::size_t count) const;

 private:
  std::string_view digits_;
};

// Two upper-case hexadecimal digits.
std::string HexByte(unsigned value);

// The bytes of a hexadecimal text in the other order ("78563412" -> "12345678"); an odd digit
// stays at the end, as it stood.
std::string ReversedBytes(std::string_view digits);

}  // namespace corvex::decode
