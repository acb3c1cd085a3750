#include "chip_registers.h"

namespace corvex::board {
namespace {

constexpr std::array<std::uint8_t, ChipRegisters::kCount> kDefaults = {
    0x01, 0x02, 0x00, 0x00, 0xC2, 0x00, 0x00, 0x0E, 0x1F, 0x11, 0x40, 0x87, 0x00, 0x3E, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Made up for the virtual board; the first byte doubles as the value of a plain read of 0x17.
constexpr std::array<std::uint8_t, ChipRegisters::kChipIdLength> kIdBytes = {
    0x52, 0x30, 0x4D, 0x58, 0x19, 0x07, 0x23, 0xA5, 0x3C, 0x81, 0x0E, 0x5D};

bool InFile(std::uint8_t address) { return address < ChipRegisters::kCount; }

}  // namespace

ChipRegisters::ChipRegisters() : powerOn_(kDefaults), values_(kDefaults) {}

void ChipRegisters::Preset(std::uint8_t address, std::uint8_t value) {
  if (!InFile(address)) return;
  powerOn_[address] = value;
  values_[address] = value;
}

void ChipRegisters::PowerOn() { values_ = powerOn_; }

std::uint8_t ChipRegisters::Read(unsigned address) const {
  if (address == kChipId) return ChipIdByte(0);
  return address < kCount ? values_[address] : 0;
}

std::uint8_t ChipRegisters::ChipIdByte(std::size_t index) {
  return index < kIdBytes.size() ? kIdBytes[index] : 0;
}

void ChipRegisters::Write(std::uint8_t address, std::uint8_t value) {
  if (IsWritable(address)) values_[address] = value;
}

void ChipRegisters::SetBits(std::uint8_t address, std::uint8_t mask, bool on) {
  if (!InFile(address)) return;
  values_[address] =
      static_cast<std::uint8_t>(on ? values_[address] | mask : values_[address] & ~mask);
}

bool ChipRegisters::IsWritable(std::uint8_t address) {
  // Status registers (IRQ, oscillator, collision, RSSI, FIFO status), the unassigned addresses
  // and the ID are the chip's to set.
  return address <= 0x0B || address == 0x14 || address == 0x16 ||
         (address >= 0x18 && address <= 0x1B) || address == 0x1D || address == 0x1E;
}

}  // namespace corvex::board
