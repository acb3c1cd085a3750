/*
 * Tests ReplyGroups, which walks the bracketed groups of a board reply. Each group gives a value,
 * a flag for whether the value ended normally, and a strength taken after a comma. The walk stops
 * after kMaxReplyGroups groups, skipped ones included. Also tests how a reply is recognised as a
 * firmware error by "[x" and how the error code after it is read.
 */
#include "link/reply_groups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace corvex {

// Defined in corvex, next to ReplyGroup, so gtest finds it by argument lookup and prints groups
// readably.
void PrintTo(const ReplyGroup& group, std::ostream* out) {
  *out << "{\"" << group.value << "\", " << (group.complete ? "complete" : "incomplete") << ", \""
       << group.strength << "\"}";
}

namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

struct WalkCase {
  std::string_view reply;
  std::vector<ReplyGroup> groups;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << "reply \"" << c.reply << "\""; }

class ReplyGroupsTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ReplyGroupsTest, WalksTheBracketedValues) {
  EXPECT_THAT(ReplyGroups(GetParam().reply), ElementsAreArray(GetParam().groups));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyGroupsTest,
    ::testing::Values(
        WalkCase{"", {}}, WalkCase{"no answer", {}},
        WalkCase{"[E0070000FFFFFFFF,42][][z,40]", {{"E0070000FFFFFFFF", true, "42"}}},
        WalkCase{"[0011][22]\r\n[33]", {{"0011", true, ""}, {"22", true, ""}, {"33", true, ""}}},
        WalkCase{"[Z][z12][]", {}},
        // The value may end the text, and so may the "[" of a group that never came.
        WalkCase{"[AB", {{"AB", true, ""}}}, WalkCase{"[", {}},
        WalkCase{"[12][", {{"12", true, ""}}},
        // A foreign character ends the value; the walk goes on from that character.
        WalkCase{"[1x2][34]", {{"1", false, ""}, {"34", true, ""}}},
        WalkCase{"[12[34]", {{"12", false, ""}, {"34", true, ""}}},
        WalkCase{"[x01]", {{"", false, ""}}},
        // Strength follows a value that ended at ",", and ends at anything that is no digit.
        WalkCase{"[,40]", {{"", true, "40"}}}, WalkCase{"[12,3x]", {{"12", true, "3"}}},
        WalkCase{"[12,3[45]", {{"12", true, "3"}, {"45", true, ""}}}));

// Joins `times` copies of `group`, for building replies with many groups.
std::string Repeat(std::string_view group, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += group;
  }
  return text;
}

TEST(ReplyGroupsLimitTest, TakesAtMost128Groups) {
  // Of 200 groups only 128 come back.
  EXPECT_THAT(ReplyGroups(Repeat("[01]", 200)), SizeIs(kMaxReplyGroups));
}

TEST(ReplyGroupsLimitTest, SkippedGroupsCountTowardsTheLimit) {
  const std::string last = "[AB]";
  // 127 empty groups plus "[AB]" make 128, so AB is still taken. 128 skipped "[z]" groups use up
  // the limit before AB is reached.
  EXPECT_THAT(ReplyGroups(Repeat("[]", kMaxReplyGroups - 1) + last),
              ElementsAreArray({ReplyGroup{"AB", true, ""}}));
  EXPECT_THAT(ReplyGroups(Repeat("[z]", kMaxReplyGroups) + last), IsEmpty());
}

TEST(FirmwareErrorReplyTest, IsMarkedByBracketX) {
  // The mark may appear anywhere in the text, but only as "[x", not as a bare "x".
  EXPECT_TRUE(IsFirmwareErrorReply("[x]"));
  EXPECT_TRUE(IsFirmwareErrorReply("ISO15693 [x01]\r\n"));
  EXPECT_FALSE(IsFirmwareErrorReply("[0044332211]"));
  EXPECT_FALSE(IsFirmwareErrorReply("x[12]"));
}

TEST(FirmwareErrorReplyTest, CodeIsTheNumberAfterTheMark) {
  // The code is hex after the first "[x", in either case, so "[xa1][x06]" gives 0xA1. A mark with
  // no digits gives 0, and no mark at all gives nullopt.
  EXPECT_EQ(FirmwareErrorCode("[xA1]\r\n"), 0xA1U);
  EXPECT_EQ(FirmwareErrorCode("[1201][x05]"), 0x05U);
  EXPECT_EQ(FirmwareErrorCode("[xa1][x06]"), 0xA1U);
  EXPECT_EQ(FirmwareErrorCode("[x]"), 0U);
  EXPECT_EQ(FirmwareErrorCode("[x"), 0U);
  EXPECT_EQ(FirmwareErrorCode("[0044332211]"), std::nullopt);
}

}  // namespace
}  // namespace corvex
