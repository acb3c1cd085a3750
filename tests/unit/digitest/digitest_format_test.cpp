// The pattern-file format: how lines are recognised, pattern bits, directives and tolerance
// lists, as tables of cases.
#include "digitest/digitest_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvex {
namespace {

using ::testing::ElementsAre;

// One line of a pattern file, with the kind it should get and the text kept from it.
struct LineCase {
  const char* line;
  PatternLineKind kind;
  const char* text;
};

class ClassifyLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ClassifyLineTest, SortsTheLineAndKeepsItsText) {
  const PatternLine line = ClassifyPatternLine(GetParam().line);
  EXPECT_EQ(line.kind, GetParam().kind);
  EXPECT_EQ(line.text, GetParam().text);
}

// Leading space is dropped, and a trailing # comment and the space before it are cut from names
// and pattern lines, while a line starting with # is kept whole; a leading ':', '.', ',' or '$'
// picks the kind and is dropped, but a pattern line keeps its first digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLineTest,
    ::testing::Values(
        LineCase{"", PatternLineKind::kSkip, ""}, LineCase{"   \t", PatternLineKind::kSkip, ""},
        LineCase{"   # only a comment", PatternLineKind::kComment, "# only a comment"},
        LineCase{"#>> Debug: 2", PatternLineKind::kDirective, "#>> Debug: 2"},
        LineCase{":A, B ;C  # names", PatternLineKind::kNames, "A, B ;C"},
        LineCase{".FF8", PatternLineKind::kPinTypes, "FF8"},
        LineCase{",018   ", PatternLineKind::kMask, "018"},
        LineCase{"$", PatternLineKind::kBodyEnd, ""},
        LineCase{"A50 # pattern", PatternLineKind::kPattern, "A50"},
        LineCase{"  0f3", PatternLineKind::kPattern, "0f3"},
        LineCase{">include other.tpat", PatternLineKind::kInclude, "other.tpat"},
        LineCase{">include", PatternLineKind::kInclude, ""},
        LineCase{"a50", PatternLineKind::kInvalid, "a50"},  // lower case does not start one
        LineCase{"G12", PatternLineKind::kInvalid, "G12"},
        LineCase{">other", PatternLineKind::kInvalid, ">other"}));

// The first digit's highest bit is signal 0 and lands in bit 0, so "8" is 1 and "1" is 1 << 3.
TEST(PatternBitsTest, SignalZeroIsTheMostSignificantBinaryDigit) {
  EXPECT_EQ(BitsFromHex("8"), Bits{1});
  EXPECT_EQ(BitsFromHex("1"), Bits{1} << 3);
  EXPECT_EQ(BitsFromHex("A5"), Bits{0b1010'0101});        // signals 0, 2, 5, 7
  EXPECT_EQ(BitsFromHex("a-5"), BitsFromHex("A5"));       // other characters skipped
  EXPECT_EQ(BitsFromHex("FFFFFFFFFFFFFFFF1"), ~Bits{0});  // the 65th signal and on ignored
}

// Widths count hex digits; a wider width pads with zeros on the right, so "F" in 3 digits gives
// "F00".
TEST(PatternBitsTest, HexTextRoundTripsInAnyWidth) {
  for (const char* text : {"0", "A50", "6E8", "0123456789ABCDEF"}) {
    EXPECT_EQ(HexFromBits(BitsFromHex(text), std::string(text).size()), text);
  }
  EXPECT_EQ(HexFromBits(BitsFromHex("F"), 3), "F00");
  // Four signals per digit, rounded up: 9 signals need 3 digits.
  EXPECT_EQ(DigitsForSignals(9), 3U);
  EXPECT_EQ(DigitsForSignals(64), 16U);
}

TEST(SignalNamesTest, SplitAtCommasAndSemicolonsKeepingEmptySlots) {
  EXPECT_THAT(SplitSignalNames("A, B;C"), ElementsAre("A", "B", "C"));
  // Empty slots between separators are kept, so later names keep their positions.
  EXPECT_THAT(SplitSignalNames("CLK,,Y"), ElementsAre("CLK", "", "Y"));
}

// One directive line, with the keyword kind and the argument it should yield.
struct DirectiveCase {
  const char* line;
  DirectiveKind kind;
  const char* argument;
};

class DirectiveTest : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(DirectiveTest, ReadsTheKeywordAndItsArgument) {
  const Directive directive = ParseDirective(GetParam().line);
  EXPECT_EQ(directive.kind, GetParam().kind);
  EXPECT_EQ(directive.argument, GetParam().argument);
}

// Space after #>> and around the argument is optional and trimmed; keywords are case-sensitive,
// and an unknown one gives kInvalid with the text after the marker as argument.
INSTANTIATE_TEST_SUITE_P(
    Directives, DirectiveTest,
    ::testing::Values(DirectiveCase{"#>> Debug: 3", DirectiveKind::kDebug, "3"},
                      DirectiveCase{"#>>\tTimestep:  12.5 ", DirectiveKind::kTimestep, "12.5"},
                      DirectiveCase{"#>> Title: The gates", DirectiveKind::kTitle, "The gates"},
                      DirectiveCase{"#>> Tolerances: 1 Q", DirectiveKind::kTolerances, "1 Q"},
                      DirectiveCase{"#>>Debug:1", DirectiveKind::kDebug, "1"},
                      DirectiveCase{"#>> Delay: 4", DirectiveKind::kInvalid, "Delay: 4"},
                      DirectiveCase{"#>> debug: 4", DirectiveKind::kInvalid, "debug: 4"}));

// The tolerance windows in the cases below follow this order.
const std::vector<std::string> kNames = {"A", "B", "CLK", "Q"};

struct ToleranceCase {
  const char* list;
  std::vector<std::pair<int, int>> expected;  // before, after per name
};

class ToleranceListTest : public ::testing::TestWithParam<ToleranceCase> {};

TEST_P(ToleranceListTest, GivesEverySignalItsWindow) {
  std::string error;
  const auto tolerances = ParseTolerances(GetParam().list, kNames, error);
  ASSERT_TRUE(tolerances) << error;
  std::vector<std::pair<int, int>> windows;
  for (const Tolerance& t : *tolerances) windows.emplace_back(t.before, t.after);
  EXPECT_EQ(windows, GetParam().expected);
}

// A group is a number, or before:after, followed by names, and one number sets both sides; a
// number with no names gives its window to every signal no group names, so in "1:0 Q 3" Q gets 1:0
// and the other three get 3.
INSTANTIATE_TEST_SUITE_P(
    Lists, ToleranceListTest,
    ::testing::Values(ToleranceCase{"1 Q", {{0, 0}, {0, 0}, {0, 0}, {1, 1}}},
                      ToleranceCase{"0:2 A B", {{0, 2}, {0, 2}, {0, 0}, {0, 0}}},
                      ToleranceCase{"1:0 Q 3", {{3, 3}, {3, 3}, {3, 3}, {1, 0}}},
                      ToleranceCase{"  2  ", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}},
                      ToleranceCase{"", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}}));

struct ToleranceErrorCase {
  const char* list;
  const char* error;
};

class ToleranceSyntaxTest : public ::testing::TestWithParam<ToleranceErrorCase> {};

// The message quotes the text from the point where reading failed, or the unknown name.
TEST_P(ToleranceSyntaxTest, NamesTheFaultAndWhereItIs) {
  std::string error;
  EXPECT_FALSE(ParseTolerances(GetParam().list, kNames, error));
  EXPECT_EQ(error, GetParam().error);
}

// After a number comes a space, or a colon and a digit; after the window comes a space, then a
// name; a digit where a name should be, or a name not in kNames, fails.
INSTANTIATE_TEST_SUITE_P(
    Errors, ToleranceSyntaxTest,
    ::testing::Values(ToleranceErrorCase{"Q 1", "Digit expected at 'Q 1'"},
                      ToleranceErrorCase{"1: Q", "Digit expected at ' Q'"},
                      ToleranceErrorCase{"1x Q", "Space expected at 'x Q'"},
                      ToleranceErrorCase{"1:2,Q", "Space expected at ',Q'"},
                      ToleranceErrorCase{"1 2 Q", "Signal name expected at '2 Q'"},
                      ToleranceErrorCase{"1 Q Z", "Unexpected tolerance signal 'Z'"}));

}  // namespace
}  // namespace corvex
