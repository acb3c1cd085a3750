// Commands the board passes through to the reader chip: register write ("10" + address/value
// pairs -> "[00]"), register read ("12" + address -> "[XX]"), block read ("13" + count + start
// -> one "[XX]" per register; a block from the ID address streams the chip ID, addresses
// beyond the register file read 00) and direct commands ("150F" FIFO reset -> "[00]").
// While the chip is switched off they all answer "[x06]".
#pragma once

#include "command_handler.h"

namespace corvex::board {

class ChipCommands final : public CommandHandler {
 public:
  static constexpr std::uint8_t kWrite = 0x10;
  static constexpr std::uint8_t kRead = 0x12;
  static constexpr std::uint8_t kReadBlock = 0x13;
  static constexpr std::uint8_t kDirect = 0x15;
  static constexpr std::uint8_t kResetFifo = 0x0F;

  [[nodiscard]] std::vector<std::uint8_t> Codes() const override;
  Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params, BoardState& state) override;
};

}  // namespace corvex::board
