// The tags of one protocol as the reader chip hears them. Besides the board commands of its
// own (ISO 15693's inventory "14"), which reach it like any CommandHandler's, a protocol's tags
// take their turn at the board command "18": it carries a request the host built byte by byte
// for whichever protocol the chip is set for, so the board hands it to the responder of that
// protocol.
#pragma once

#include <cstdint>
#include <span>

#include "chip_registers.h"
#include "command_handler.h"

namespace corvex::board {

class AirResponder : public CommandHandler {
 public:
  // The chip is set up for this protocol (its ISO control register says so).
  [[nodiscard]] virtual bool Hears(const ChipRegisters& registers) const = 0;

  // Answers an "18" request: `request` holds the bytes after "18".
  virtual Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) = 0;
};

}  // namespace corvex::board
