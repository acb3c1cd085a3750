/*
 * Checks how payload hex text is read: digit pairs are bytes, a masked pair reads as no value, an
 * odd last digit is kept apart, and numbers need every byte.
 */
#include "decode/payload_text.h"

#include <gtest/gtest.h>

namespace corvex::decode {
namespace {

TEST(PayloadTextTest, BytesReadAsTheyStandAndMaskedOnesReadAsNothing) {
  const PayloadText payload("18a0**F");
  // "18", "a0" and "**" make three bytes; the lone "F" only sets HasOddDigit.
  EXPECT_EQ(payload.ByteCount(), 3U);
  EXPECT_TRUE(payload.HasOddDigit());
  EXPECT_EQ(payload.Code(), 0x18U);
  EXPECT_EQ(payload.Byte(1), 0xA0U);
  EXPECT_EQ(payload.Byte(2), std::nullopt);
  EXPECT_EQ(payload.Byte(3), std::nullopt);
  EXPECT_EQ(payload.Bytes(1, 2), "a0**");
  EXPECT_EQ(payload.Bytes(2), "**F");
  EXPECT_EQ(payload.Bytes(4), "");
}

TEST(PayloadTextTest, LittleEndianNumbersNeedEveryByte) {
  const PayloadText payload("0B000304");
  EXPECT_EQ(payload.LittleEndian(0, 2), 0x000BU);
  EXPECT_EQ(payload.LittleEndian(2, 2), 0x0403U);
  // From index 3 only byte 04 remains, so there is no value.
  EXPECT_EQ(payload.LittleEndian(3, 2), std::nullopt);
}

TEST(PayloadTextTest, ReversedBytesKeepAnOddDigitLast) {
  EXPECT_EQ(ReversedBytes("78563412000007E0"), "E007000012345678");
  EXPECT_EQ(ReversedBytes("A1B2C"), "B2A1C");
  EXPECT_EQ(HexByte(0x0A), "0A");
}

}  // namespace
}  // namespace corvex::decode
