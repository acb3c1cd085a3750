#include "chip/chip_status.h"

#include <cctype>
#include <limits>

#include "link/link.h"

namespace corvex {
namespace {

std::string Bit(unsigned value, unsigned mask) { return (value & mask) != 0 ? "1" : "0"; }

}  // namespace

IrqStatusTexts DecodeIrqStatus(unsigned value) {
  IrqStatusTexts texts;
  unsigned mask = 0x80;
  for (auto& text : texts) {
    text = Bit(value, mask);
    mask >>= 1;
  }
  return texts;
}

FifoStatusTexts DecodeFifoStatus(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {Bit(value, 0x40), Bit(value, 0x20), std::string(1, kDigits[value & 0x0F])};
}

std::optional<unsigned> ParseHexNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  unsigned value = 0;
  bool anyDigit = false;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    const unsigned digit =
        c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'a' + 10);
    // Saturate like the C library's conversion rather than wrap on absurd input.
    value = value > (std::numeric_limits<unsigned>::max() >> 4)
                ? std::numeric_limits<unsigned>::max()
                : (value << 4) | digit;
    anyDigit = true;
  }
  if (!anyDigit) return std::nullopt;
  return value;
}

std::optional<unsigned> BracketedRegisterValue(std::string_view reply) {
  const auto open = reply.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = reply.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return ParseHexNumber(reply.substr(open + 1, close - open - 1));
}

ChipStatusReading ReadChipStatus() {
  ChipStatusReading reading;
  std::string reply;
  if (SendCommand(kReadIrqStatusPayload, kFramedMode) != 0) return reading;
  reading.sent = true;
  ReadReply(reply, kReplyCapacity);
  if (const auto irq = BracketedRegisterValue(reply)) reading.irq = DecodeIrqStatus(*irq);
  if (SendCommand(kReadFifoStatusPayload, kFramedMode) != 0) return reading;
  ReadReply(reply, kReplyCapacity);
  if (const auto fifo = BracketedRegisterValue(reply)) reading.fifo = DecodeFifoStatus(*fifo);
  return reading;
}

}  // namespace corvex
