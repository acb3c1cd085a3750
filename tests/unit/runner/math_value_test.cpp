// The accumulator of "math" lines and its place in "send" payloads.
#include "runner/math_value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace corvex {
namespace {

// Each bracketed hex block is one byte, and the first block is the lowest: "[12][34][56]" gives
// 0x563412. A wide block such as "[1234]" keeps its width, an empty or unreadable block counts as
// zero, and text outside blocks is ignored. A reply without blocks gives no value.
TEST(MathValueTest, ReadsTheBlocksOfAReplyLowByteFirst) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"[12]", 0x12},           {"[12][34][56]", 0x563412}, {"[12][34][56][78][9A]", 0x7856349A},
      {"[1234]", 0x1234},       {"[][12]", 0x1200},         {"[zz][5]", 0x500},
      {"text [0F] text", 0x0F},
  };
  for (const auto& [reply, value] : cases) {
    EXPECT_EQ(ReplyMathValue(reply), value) << reply;
  }
  EXPECT_EQ(ReplyMathValue(""), std::nullopt);
  EXPECT_EQ(ReplyMathValue("*** no data"), std::nullopt);
}

TEST(MathValueTest, CombinesByTheOperatorsFirstCharacter) {
  // "&&" acts as "&", and an operator that is neither "&" nor "|", such as "^", leaves the value
  // as it was.
  EXPECT_EQ(CombineMathValue(0xF0F0, "&", 0x0FF0), 0x00F0U);
  EXPECT_EQ(CombineMathValue(0xF0F0, "|", 0x000F), 0xF0FFU);
  EXPECT_EQ(CombineMathValue(0xF0F0, "&&", 0x00FF), 0x00F0U);
  EXPECT_EQ(CombineMathValue(0xF0F0, "^", 0x00FF), 0xF0F0U);
}

TEST(MathValueTest, ReplacesTheBangAndWhatFollowsIt) {
  const std::pair<const char*, const char*> cases[] = {
      // Commands 15 to 17 take a three-byte value, least significant byte first.
      {"15!", "15563412"}, {"0A16!FF", "0A16563412"}, {"17!", "17563412"}, {"18!", "18123456"},
      {"21!", "21123456"}, {"!", "123456"},           {"0102", "0102"},
  };
  for (const auto& [text, sent] : cases) {
    EXPECT_EQ(InsertMathValue(text, 0x123456), sent) << text;
  }
  // Other commands get plain hex: "20!" with 5 gives "2005" and "2!" with 0xAB gives "2AB".
  // Commands 15 to 17 pad a small value to three bytes.
  EXPECT_EQ(InsertMathValue("20!", 0x5), "2005");
  EXPECT_EQ(InsertMathValue("15!", 0x5), "15050000");
  EXPECT_EQ(InsertMathValue("2!", 0xAB), "2AB");
}

}  // namespace
}  // namespace corvex
