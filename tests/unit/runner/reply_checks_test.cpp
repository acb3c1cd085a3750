// The checks of test programs against the board's last reply.
#include "runner/reply_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvex {
namespace {

using ::testing::ElementsAreArray;

// Picks which of the three checkers a case runs; the ternary below treats every value other than
// kInOrder and kEach as kAny.
enum class Check { kInOrder, kEach, kAny };

// One row of the table: reply is the board's raw text with its bracketed blocks, and operands are
// the test program's words; failed and messages are the expected outcome, with messages matched in
// order and number.
struct CheckCase {
  const char* name;
  Check check;
  std::string reply;
  std::string operands;
  bool failed;
  std::vector<std::string> messages;
};

// Lets gtest name a failing parameter by its case name rather than dumping the struct's bytes.
void PrintTo(const CheckCase& test, std::ostream* out) { *out << test.name; }

// In the mask rows the word before the operator is combined into the block, and the word after is
// what the result is compared with. So [FF] with 0F^F1 gives F0 and fails against F1. Combined
// digits come out uppercase, which is why a0|00 passes as A0 even though a plain comparison counts
// case.
const CheckCase kCheckCases[] = {
    {"InOrderPasses", Check::kInOrder, "[12][34]\r\n", "12 34", false, {}},
    {"EmptyBlocksAreSkipped", Check::kInOrder, "[12][][34]", "12 34", false, {}},
    {"BlocksBeyondTheValuesDoNotCount", Check::kInOrder, "[12][34][56]", "12", false, {}},
    {"StarAcceptsAnyBlock", Check::kInOrder, "[12][34]", "* 34", false, {}},
    {"StarAcceptsNoBlock", Check::kInOrder, "[12]", "12 *", false, {}},
    {"BlockDiffers", Check::kInOrder, "[12][35]", "12 34", true, {"***  ('35' != '34')[1]"}},
    {"CaseCounts", Check::kInOrder, "[ab]", "AB", true, {"***  ('ab' != 'AB')[0]"}},
    {"EveryBlockIsReported",
     Check::kInOrder,
     "[01][02]",
     "11 12 13",
     true,
     {"***  ('01' != '11')[0]", "***  ('02' != '12')[1]", "***  ('13' expected)"}},
    {"EmptyReply", Check::kInOrder, "", "00", true, {"***  ('00' expected)"}},
    {"UnclosedBlockRunsToTheEnd", Check::kInOrder, "[12][3456", "12 3456", false, {}},
    {"UnclosedBlockIsTheLast",
     Check::kInOrder,
     "[12][34",
     "12 34 56",
     true,
     {"***  ('56' expected)"}},
    {"AndMask", Check::kInOrder, "[0F]", "04&04", false, {}},
    {"AndMaskWithBlanks", Check::kInOrder, "[0F][F5]", "0F & 0F 05", false, {}},
    {"OrMaskUpperCases", Check::kInOrder, "[a0]", "00|A0", false, {}},
    {"XorMaskDiffers", Check::kInOrder, "[FF]", "0F^F1", true, {"***  ('F0' != 'F1')[0]"}},
    {"MaskOnALongerBlockKeepsItsTail",
     Check::kInOrder,
     "[0F12]",
     "0F&0F",
     true,
     {"***  ('0F12' != '0F')[0]"}},
    {"LengthMatches", Check::kInOrder, "[]x[1234]", "%0", false, {}},
    {"LengthOfTheFirstBlock", Check::kInOrder, "[1234][12]", "%4", false, {}},
    {"LengthDiffersWithoutAMessage", Check::kInOrder, "[123]", "%4", true, {}},
    {"LengthWithoutABlock", Check::kInOrder, "", "%4", true, {}},
    {"LengthOfAnUnclosedBlock", Check::kInOrder, "[1234", "%4", true, {}},
    {"EachInAnyOrder", Check::kEach, "[34][12]", "12 34", false, {}},
    {"EachMissing",
     Check::kEach,
     "[34][12]",
     "12 56 78",
     true,
     {"***  ('56' expected)", "***  ('78' expected)"}},
    {"EachNeedsTheWholeBlock", Check::kEach, "[123]", "12", true, {"***  ('12' expected)"}},
    {"AnyFirstFound", Check::kAny, "[34]", "12 34 56", false, {}},
    {"AnyDashIsTheEmptyBlock", Check::kAny, "[z][]", "12 -", false, {}},
    {"AnyNoneFoundNamesTheLast", Check::kAny, "[99]", "12 - 34", true, {"***  ('34' expected)"}},
};

class ReplyCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReplyCheckTest, FailsWithItsMessages) {
  const CheckCase& test = GetParam();
  // A message is the prefix, then the error text, then a space before the detail, so "*** " with
  // empty text gives the two spaces seen in every expected message.
  const FailureWording wording{"*** ", ""};
  const CheckOutcome outcome =
      test.check == Check::kInOrder ? CheckBlocksInOrder(test.reply, test.operands, wording)
      : test.check == Check::kEach  ? CheckEachValue(test.reply, test.operands, wording)
                                    : CheckAnyValue(test.reply, test.operands, wording);
  EXPECT_EQ(outcome.failed, test.failed);
  // ElementsAreArray also checks order and count, so an empty list demands that no message was
  // produced; the length rows rely on this because they fail silently.
  EXPECT_THAT(outcome.messages, ElementsAreArray(test.messages));
}

INSTANTIATE_TEST_SUITE_P(Checks, ReplyCheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyCheckWordingTest, MessagesStartWithThePrefixAndTheErrorText) {
  const FailureWording wording{"* ", "Block 3:"};
  EXPECT_THAT(CheckBlocksInOrder("[01]", "02 03", wording).messages,
              ElementsAreArray({"* Block 3: ('01' != '02')[0]", "* Block 3: ('03' expected)"}));
  EXPECT_THAT(CheckEachValue("", "02", wording).messages,
              ElementsAreArray({"* Block 3: ('02' expected)"}));
}

// Words are split as the runner splits them: quotes are ordinary characters.
TEST(ReplyCheckWordingTest, QuotedValuesKeepTheirQuotes) {
  // The quoted operand splits into 'a and b', and neither equals the block "a b", so the check
  // fails. In the next line 'a is taken literally and matches the block 'a.
  EXPECT_TRUE(CheckBlocksInOrder("[a b]", "'a b'", {"*** ", ""}).failed);
  EXPECT_FALSE(CheckEachValue("['a]", "'a", {"*** ", ""}).failed);
}

}  // namespace
}  // namespace corvex
