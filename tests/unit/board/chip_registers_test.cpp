/*
 * Checks the chip register model on its own: the power-on defaults, which addresses a host write
 * changes, what PowerOn keeps, bit switching, and the chip id bytes.
 */
#include "chip_registers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace corvex::board {
namespace {

TEST(ChipRegistersTest, StartsAtThePowerOnDefaults) {
  const std::map<int, int> nonZero = {{0x00, 0x01}, {0x01, 0x02}, {0x04, 0xC2},
                                      {0x07, 0x0E}, {0x08, 0x1F}, {0x09, 0x11},
                                      {0x0A, 0x40}, {0x0B, 0x87}, {0x0D, 0x3E}};
  const ChipRegisters registers;
  for (int address = 0; address < static_cast<int>(ChipRegisters::kCount); ++address) {
    // The id address reads the first id byte, which the last test checks.
    if (address == ChipRegisters::kChipId) continue;
    const auto it = nonZero.find(address);
    EXPECT_EQ(registers.Read(static_cast<std::uint8_t>(address)),
              it == nonZero.end() ? 0 : it->second)
        << "address " << address;
  }
}

TEST(ChipRegistersTest, HostWritesReachOnlyTheWritableRegisters) {
  const std::set<int> writable = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                  0x0A, 0x0B, 0x14, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1D, 0x1E};
  // Covers all 256 addresses, each on fresh registers so one write cannot affect another address's
  // check. A write to a non-writable address leaves its earlier value.
  for (int address = 0; address < 0x100; ++address) {
    ChipRegisters registers;
    const auto a = static_cast<std::uint8_t>(address);
    const std::uint8_t before = registers.Read(a);
    registers.Write(a, 0x5A);
    EXPECT_EQ(registers.Read(a), writable.contains(address) ? 0x5A : before)
        << "address " << address;
  }
}

TEST(ChipRegistersTest, PowerOnRestoresDefaultsAndPresets) {
  ChipRegisters registers;
  registers.Preset(0x0C, 0xA5);
  registers.Write(0x00, 0x21);
  registers.SetBits(0x1C, 0x40, true);
  // PowerOn undoes the host write and the set bit but keeps the preset, so 0C still reads A5.
  registers.PowerOn();
  EXPECT_EQ(registers.Read(0x00), 0x01);
  EXPECT_EQ(registers.Read(0x1C), 0x00);
  EXPECT_EQ(registers.Read(0x0C), 0xA5);
}

TEST(ChipRegistersTest, SetBitsSwitchesOnlyTheMask) {
  ChipRegisters registers;
  // 0x01 combined with kAgcBit reads 0x05, and clearing mask 0x01 then leaves only 0x04.
  registers.SetBits(0x00, ChipRegisters::kAgcBit, true);
  EXPECT_EQ(registers.Read(0x00), 0x05);
  registers.SetBits(0x00, 0x01, false);
  EXPECT_EQ(registers.Read(0x00), 0x04);
}

TEST(ChipRegistersTest, IdAddressReadsTheFirstIdByteAndTheIdEndsAfterTwelveBytes) {
  const ChipRegisters registers;
  EXPECT_EQ(registers.Read(ChipRegisters::kChipId), registers.ChipIdByte(0));
  std::set<int> distinct;
  for (std::size_t i = 0; i < ChipRegisters::kChipIdLength; ++i) {
    distinct.insert(registers.ChipIdByte(i));
  }
  // More than one distinct value shows the id is not a single repeated byte. The byte just past
  // its end reads 0.
  EXPECT_GT(distinct.size(), 1u);
  EXPECT_EQ(registers.ChipIdByte(ChipRegisters::kChipIdLength), 0);
}

}  // namespace
}  // namespace corvex::board
