// Reading register values out of replies and decoding the status registers.
#include "chip/chip_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace corvex {
namespace {

using ::testing::ElementsAre;

// A reply text and the value read from it, or nullopt when no hex number follows the first opening
// bracket.
struct ValueCase {
  std::string_view reply;
  std::optional<unsigned> value;
};

class BracketedRegisterValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BracketedRegisterValueTest, TakesTheHexNumberInTheFirstBrackets) {
  EXPECT_EQ(BracketedRegisterValue(GetParam().reply), GetParam().value);
}

// Leading spaces inside the brackets are skipped, as in "[ 0C]". A closing bracket before any
// opening one gives no value, and an over-long number is expected to read as 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Replies, BracketedRegisterValueTest,
    ::testing::Values(ValueCase{"[A5]\r\n", 0xA5}, ValueCase{"[6b]", 0x6B},
                      ValueCase{"noise [ 0C] [FF]", 0x0C},
                      // digits up to the first other character, as the C library reads them
                      ValueCase{"[1Cz]", 0x1C}, ValueCase{"[]", std::nullopt},
                      ValueCase{"[zz]", std::nullopt}, ValueCase{"[A5", std::nullopt},
                      ValueCase{"]A5[", std::nullopt}, ValueCase{"", std::nullopt},
                      ValueCase{"[FFFFFFFFFFFF]", 0xFFFFFFFFU}));

// Eight "0"/"1" texts, most significant bit first: 0xA5 is 1010 0101.
TEST(ChipStatusDecodeTest, IrqBitsFromTxDownToCollision) {
  EXPECT_THAT(DecodeIrqStatus(0xA5), ElementsAre("1", "0", "1", "0", "0", "1", "0", "1"));
  EXPECT_THAT(DecodeIrqStatus(0x5A), ElementsAre("0", "1", "0", "1", "1", "0", "1", "0"));
}

// Bits 6 and 5, then the low nibble as one lower-case hex digit: 0x6B is 0110 1011, giving "1",
// "1", "b".
TEST(ChipStatusDecodeTest, FifoLevelBitsAndLowerCaseCount) {
  EXPECT_THAT(DecodeFifoStatus(0x6B), ElementsAre("1", "1", "b"));
  EXPECT_THAT(DecodeFifoStatus(0x90), ElementsAre("0", "0", "0"));
  EXPECT_THAT(DecodeFifoStatus(0x4F), ElementsAre("1", "0", "f"));
}

}  // namespace
}  // namespace corvex
