/*
 * Converts the RSSI register between its hexadecimal text and the dotted three-number form.
 * FormatRssi splits the byte into fields, and ParseRssi reads them back with TakeDecimal and
 * TakePoint and shifts them together.
 */
#include "registers/rssi.h"

#include <charconv>

#include "link/hex_field.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Reads a decimal number at the front of `text` as "%d" would (leading blanks, an optional
// sign) and moves past it.
bool TakeDecimal(std::string_view& text, int& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // std::from_chars rejects a leading '+', so it is skipped here to accept what "%d" accepts.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakePoint(std::string_view& text) {
  if (text.empty() || text.front() != '.') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::string FormatRssi(std::string_view hexText) {
  // Unreadable text counts as 0 and shows as "0.0.0". For example, "5A" (0x5A = 90) gives 1.3.2.
  const unsigned value = ParseHexNumber(hexText).value_or(0);
  return FormatText("%d.%d.%d", static_cast<int>((value >> 6) & 0x1),
                    static_cast<int>((value >> 3) & 0x7), static_cast<int>(value & 0x7));
}

std::string ParseRssi(std::string_view text) {
  int stable = 0;
  int aux = 0;
  int active = 0;
  if (!TakeDecimal(text, stable) || !TakePoint(text) || !TakeDecimal(text, aux) ||
      !TakePoint(text) || !TakeDecimal(text, active)) {
    return "00";
  }
  // For example, "1.3.2" gives 64 | 24 | 2 = 90, which prints as "5A".
  const unsigned value = (static_cast<unsigned>(stable) << 6) | (static_cast<unsigned>(aux) << 3) |
                         static_cast<unsigned>(active);
  return FormatText("%2.2X", value);
}

}  // namespace corvex
