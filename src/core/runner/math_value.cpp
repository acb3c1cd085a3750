/*
 * Works the "math" accumulator for a run. ReplyMathValue reads the starting value out of a reply's
 * bracketed hexadecimal blocks, CombineMathValue folds in a constant, and InsertMathValue writes
 * the result into the text of a send line.
 */
#include "runner/math_value.h"

#include "link/hex_field.h"
#include "text/format_text.h"

namespace corvex {

std::optional<std::uint32_t> ReplyMathValue(std::string_view reply) {
  std::size_t open = reply.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  for (unsigned k = 0; open != std::string_view::npos; ++k) {
    // A block whose number cannot be parsed contributes 0.
    const std::uint32_t number = ParseHexNumber(reply.substr(open + 1)).value_or(0);
    // For example, "[12][34]" gives 0x3412. A fifth block wraps back to shift 0 and is ORed onto
    // the first block's byte.
    value |= number << (8 * (k % 4));
    open = reply.find('[', open + 1);
  }
  return value;
}

std::uint32_t CombineMathValue(std::uint32_t value, std::string_view op, std::uint32_t operand) {
  if (op.starts_with('&')) return value & operand;
  if (op.starts_with('|')) return value | operand;
  return value;
}

std::string InsertMathValue(std::string_view text, std::uint32_t value) {
  const std::size_t bang = text.find('!');
  if (bang == std::string_view::npos) return std::string(text);
  // This clamps at the start when '!' is the first or second character, so a lone "!" parses an
  // empty prefix as 0.
  const std::size_t start = bang < 2 ? 0 : bang - 2;
  const unsigned before = ParseHexNumber(text.substr(start, bang - start)).value_or(0);
  std::string result(text.substr(0, bang));
  if (before >= 0x15 && before <= 0x17) {
    // For example, value 0x123456 becomes 0x563412 and is written "563412". Bits above the low
    // three bytes are dropped.
    const std::uint32_t reversed =
        ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
    result += FormatText("%6.6X", static_cast<unsigned>(reversed));
  } else {
    // The value gets at least two upper-case digits, so 5 gives "05" and 0x1FF gives "1FF". Any
    // text after the '!' is not kept.
    result += FormatText("%2.2X", static_cast<unsigned>(value));
  }
  return result;
}

}  // namespace corvex
