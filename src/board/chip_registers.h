// The reader chip's register file as the firmware sees it: 32 addresses with their power-on
// values, the read-only status registers, and the 12-byte chip ID behind address 0x17.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvex::board {

class ChipRegisters {
 public:
  static constexpr std::size_t kCount = 0x20;
  static constexpr std::uint8_t kChipStatusControl = 0x00;
  static constexpr std::uint8_t kIsoControl = 0x01;
  static constexpr std::uint8_t kIrqStatus = 0x0C;
  static constexpr std::uint8_t kChipId = 0x17;
  static constexpr std::uint8_t kFifoStatus = 0x1C;
  // Bits of the chip status control register behind the status panel's switches.
  static constexpr std::uint8_t kAgcBit = 0x04;
  static constexpr std::uint8_t kPmChannelBit = 0x08;
  static constexpr std::size_t kChipIdLength = 12;

  ChipRegisters();

  // Sets a register and its power-on value alike (board settings), read-only ones included.
  // Addresses beyond the register file are ignored.
  void Preset(std::uint8_t address, std::uint8_t value);

  // Every register back to its power-on value, as when the chip is switched on again.
  void PowerOn();

  // A register's value; 0 beyond the register file, the first ID byte at the ID address.
  [[nodiscard]] std::uint8_t Read(unsigned address) const;

  // Byte `index` of the chip ID, 0 beyond its end.
  [[nodiscard]] static std::uint8_t ChipIdByte(std::size_t index);

  // A host write: the read-only registers and addresses beyond the file keep their value,
  // as on the chip.
  void Write(std::uint8_t address, std::uint8_t value);

  // Switches bits of a register from the firmware's side, read-only ones included.
  void SetBits(std::uint8_t address, std::uint8_t mask, bool on);

  [[nodiscard]] static bool IsWritable(std::uint8_t address);

 private:
  std::array<std::uint8_t, kCount> powerOn_;
  std::array<std::uint8_t, kCount> values_;
};

}  // namespace corvex::board
