// Commands the board's own controller answers, chip or no chip: identification, firmware
// version, echo, chip power, the status panel's AGC and receive-channel switches, and the
// codes a host sends without reading an answer.
//
// Replies: "FF" -> "MXD5230 EVM " + firmware version; "FE" -> the firmware version;
// "F1"/"F0" (echo on/off), "0300"/"03FF", "F0FF"/"F000", "F1FF"/"F100" -> "[00]";
// "0A", "0B", "0C" -> nothing.
#pragma once

#include "command_handler.h"

namespace corvex::board {

class BoardCommands final : public CommandHandler {
 public:
  static constexpr std::uint8_t kIdentify = 0xFF;
  static constexpr std::uint8_t kVersion = 0xFE;
  static constexpr std::uint8_t kEchoOrAgc = 0xF0;      // alone: echo off; with a byte: AGC
  static constexpr std::uint8_t kEchoOrChannel = 0xF1;  // alone: echo on; with a byte: channel
  static constexpr std::uint8_t kChipPower = 0x03;

  [[nodiscard]] std::vector<std::uint8_t> Codes() const override;
  Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params, BoardState& state) override;
};

}  // namespace corvex::board
