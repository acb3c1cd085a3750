// The status panel's reading of the chip's IRQ and FIFO status registers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kReadIrqStatusPayload = "120C";
inline constexpr std::string_view kReadFifoStatusPayload = "121C";

// One "1" or "0" per IRQ bit, from 0x80 (Tx) down to 0x01 (Coll.).
using IrqStatusTexts = std::array<std::string, 8>;
// FIFO level "High" (bit 0x40), "Low" (bit 0x20) and the byte count (bits 3-0, one hex digit).
using FifoStatusTexts = std::array<std::string, 3>;

IrqStatusTexts DecodeIrqStatus(unsigned value);
FifoStatusTexts DecodeFifoStatus(unsigned value);

// The hexadecimal value between a reply's first "[" and the first "]" after it.
std::optional<unsigned> BracketedRegisterValue(std::string_view reply);

struct ChipStatusReading {
  bool sent = false;  // the IRQ status request went out
  std::optional<IrqStatusTexts> irq;
  std::optional<FifoStatusTexts> fifo;
};

// Reads the IRQ status, then the FIFO status; a reply without a bracketed value leaves its part
// empty. Nothing is read when the first request is refused.
ChipStatusReading ReadChipStatus();

}  // namespace corvex
