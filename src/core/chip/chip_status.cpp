/*
 * Reads the chip's IRQ and FIFO status registers over the link and turns each value into one text
 * per field. ReadChipStatus sends the IRQ request, then the FIFO request, and reuses one reply
 * string for both. Each reply's bracketed hex value goes through BracketedRegisterValue and then
 * through the matching decoder.
 */
#include "chip/chip_status.h"

#include "link/hex_field.h"
#include "link/link.h"
#include "link/reply_groups.h"

namespace corvex {
namespace {

std::string Bit(unsigned value, unsigned mask) { return (value & mask) != 0 ? "1" : "0"; }

}  // namespace

IrqStatusTexts DecodeIrqStatus(unsigned value) {
  IrqStatusTexts texts;
  unsigned mask = 0x80;
  // The mask moves from 0x80 down one bit per entry, so 0xA1 gives 1, 0, 1, 0, 0, 0, 0, 1.
  for (auto& text : texts) {
    text = Bit(value, mask);
    mask >>= 1;
  }
  return texts;
}

FifoStatusTexts DecodeFifoStatus(unsigned value) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  // The low four bits become one lower-case hex digit: 0x4B gives "1", "0", "b".
  return {Bit(value, 0x40), Bit(value, 0x20), std::string(1, kDigits[value & 0x0F])};
}

std::optional<unsigned> BracketedRegisterValue(std::string_view reply) {
  const auto text = FirstBracketedText(reply);
  if (!text) return std::nullopt;
  return ParseHexNumber(*text);
}

ChipStatusReading ReadChipStatus() {
  ChipStatusReading reading;
  std::string reply;
  // A refused IRQ request leaves sent false and skips the FIFO request; a refused FIFO request
  // keeps any IRQ reading already made.
  if (ExchangeCommand(kReadIrqStatusPayload, reply) != 0) return reading;
  reading.sent = true;
  if (const auto irq = BracketedRegisterValue(reply)) reading.irq = DecodeIrqStatus(*irq);
  if (ExchangeCommand(kReadFifoStatusPayload, reply) != 0) return reading;
  if (const auto fifo = BracketedRegisterValue(reply)) reading.fifo = DecodeFifoStatus(*fifo);
  return reading;
}

}  // namespace corvex
