/*
 * Hexadecimal helpers for building command payloads and reading replies. AppendHexField checks a
 * user's field before it joins a payload, TakeHexField splits hex fields off a reply, and the rest
 * convert between hex text, binary digit text, raw bytes and numbers. All share one digit table
 * that takes either case. Field checks report through ShowError; refused conversions are logged
 * with LogMessage, using the header's message constants.
 */
#include "link/hex_field.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "log/log.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Upper-case digits come first, so indexes 0 to 15 give upper-case output in BinaryToHexText.
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

bool IsHexDigit(char c) { return kHexDigits.find(c) != std::string_view::npos; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  // Callers check IsHexDigit first, so what reaches here is 'A' to 'F'.
  return c - 'A' + 10;
}

}  // namespace

int AppendHexField(std::string& payload, std::size_t capacity, int expectedLength,
                   std::string_view fieldText, std::string_view fieldName) {
  const std::string name(fieldName);
  int failures = 0;
  // Every failed check is reported, so the user can fix the field in one go.
  const auto fail = [&](const std::string& message) {
    ShowError(message);
    ++failures;
  };

  if (fieldText.empty()) {
    fail(FormatText(kEmptyFieldMessage, name.c_str()));
  }
  const bool oddAllowed = expectedLength < 0;
  // Either sign gives the length: -5 and 5 both require five characters.
  const auto required = static_cast<std::size_t>(std::abs(expectedLength));
  if (required != 0 && fieldText.size() != required) {
    fail(FormatText(fieldText.size() < required ? kShortFieldMessage : kLongFieldMessage,
                    name.c_str()));
  }
  // Becomes the count of leading hex digits, which the even check uses: "AB1Z" gives 3 and an
  // invalid-character failure.
  std::size_t scanned = fieldText.find_first_not_of(kHexDigits);
  if (scanned == std::string_view::npos) {
    scanned = fieldText.size();
  } else {
    fail(FormatText(kInvalidFieldMessage, name.c_str()));
  }
  // "ABC" with expected length 3 fails here; with -3 it passes.
  if (!oddAllowed && scanned % 2 != 0) {
    fail(FormatText(kOddFieldMessage, name.c_str()));
  }
  // The whole field counts toward the capacity, even when it is invalid.
  if (payload.size() + fieldText.size() > capacity) {
    fail(FormatText(kCommandTooLongMessage, name.c_str()));
  }

  // With any failure, the payload stays unchanged.
  if (failures == 0) {
    payload.append(fieldText);
  }
  return failures;
}

int TakeHexField(std::string_view& cursor, std::string& destination) {
  std::size_t end = 0;
  while (end < cursor.size() && IsHexDigit(cursor[end])) {
    ++end;
  }
  destination.assign(cursor.substr(0, end));
  cursor.remove_prefix(end);
  // "1F,2" gives "1F", leaves ",2" and returns 0; "1FG" leaves "G" and returns 1.
  return cursor.empty() || cursor.front() == ',' || cursor.front() == ']' ? 0 : 1;
}

std::string HexToBinaryText(std::string_view hexText) {
  std::string binary;
  // Ten digits give at most forty binary digits.
  if (hexText.size() > kMaxHexToBinaryDigits) {
    LogMessage(FormatText(kHexTooLongMessage, std::string(hexText).c_str()), 0);
    return binary;
  }
  for (const char c : hexText) {
    if (!IsHexDigit(c)) {
      continue;
    }
    const int value = HexDigitValue(c);
    // Weights 8, 4, 2, 1: 'A' (10) gives "1010".
    for (int weight = 8; weight != 0; weight >>= 1) {
      binary += (value & weight) != 0 ? '1' : '0';
    }
  }
  return binary;
}

std::string BinaryToHexText(std::string_view binaryText, int digitCount) {
  // A count of 0 or less gives "".
  if (digitCount > kMaxBinaryToHexDigits) {
    LogMessage(FormatText(kBinaryTooLongMessage, std::string(binaryText).c_str(), digitCount), 0);
    return std::string(binaryText);
  }
  std::string hex;
  std::string_view rest = binaryText;
  for (int digit = 0; digit < digitCount; ++digit) {
    int value = 0;
    // Missing bits count as 0: "11" with one digit gives 8 + 4 = 12, "C".
    for (int weight = 8; weight != 0 && !rest.empty(); weight >>= 1) {
      if (rest.front() == '1') {
        value += weight;
      }
      rest.remove_prefix(1);
    }
    // The value is at most 15, so it always indexes an upper-case digit.
    hex += kHexDigits[static_cast<std::size_t>(value)];
  }
  return hex;
}

std::string BytesToHex(std::string_view bytes) {
  static constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // High nibble first: byte 0x3C gives "3C".
    hex += kUpperDigits[byte >> 4];
    hex += kUpperDigits[byte & 0xF];
  }
  return hex;
}

std::optional<std::string> HexToBytes(std::string_view hexText) {
  std::string bytes;
  bytes.reserve(hexText.size() / 2);
  // Stops before a lone last digit: "ABC" gives the single byte 0xAB.
  for (std::size_t at = 0; at + 1 < hexText.size(); at += 2) {
    if (!IsHexDigit(hexText[at]) || !IsHexDigit(hexText[at + 1])) return std::nullopt;
    bytes += static_cast<char>(HexDigitValue(hexText[at]) * 16 + HexDigitValue(hexText[at + 1]));
  }
  return bytes;
}

std::string ReverseHexBytes(std::string_view hexText) {
  std::string reversed;
  reversed.reserve(hexText.size());
  const std::size_t pairs = hexText.size() / 2;
  // Counts from pairs - 1 down to 0; "A1B2C" gives "B2A1C".
  for (std::size_t pair = pairs; pair-- > 0;) {
    reversed.append(hexText.substr(pair * 2, 2));
  }
  reversed.append(hexText.substr(pairs * 2));
  return reversed;
}

std::optional<unsigned> ParseHexNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  // "0x" alone still reads as the number 0, its "x" ending the digits.
  bool anyDigit = false;
  // The prefix is taken only with both characters present.
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    at += 2;
    anyDigit = true;
  }
  // A value above this would lose its top digit when shifted, so it saturates instead.
  constexpr unsigned kLargestBeforeShift = std::numeric_limits<unsigned>::max() >> 4;
  unsigned value = 0;
  for (; at < text.size() && IsHexDigit(text[at]); ++at) {
    // Saturate like the C library's conversion rather than wrap on absurd input.
    value = value > kLargestBeforeShift
                ? std::numeric_limits<unsigned>::max()
                : (value << 4) | static_cast<unsigned>(HexDigitValue(text[at]));
    anyDigit = true;
  }
  // "", "-" or "zz" give nothing.
  if (!anyDigit) return std::nullopt;
  // A minus sign negates in unsigned arithmetic, as the C library does.
  return negative ? 0U - value : value;
}

}  // namespace corvex
