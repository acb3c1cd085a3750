// The command word that opens a Brisa, EPC or FeliCa request: its first two bytes, most
// significant first.
#pragma once

#include <cstdint>
#include <span>

namespace corvex::board {

// `bytes` holds at least two bytes.
inline unsigned RequestWord(std::span<const std::uint8_t> bytes) {
  return unsigned{bytes[0]} << 8 | bytes[1];
}

}  // namespace corvex::board
