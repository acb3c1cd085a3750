/*
 * Checks the three blank sets used for a test program, a pattern file's line and a pattern's bit
 * columns, along with the trimming helpers that take one of these sets as a predicate.
 */
#include "text/blanks.h"

#include <gtest/gtest.h>

#include <string_view>

namespace corvex {
namespace {

struct BlankCase {
  char c;
  bool blank;        // in a test program
  bool blankInLine;  // in a pattern file's line
  bool spaceOrTab;   // between a pattern's bit columns
};

// Only a test program counts '\n' as blank, and only space and tab count between bit columns;
// comma, NUL and a high byte are blank in no set.
TEST(BlanksTest, EachReaderHasItsOwnSetOfBlanks) {
  const BlankCase cases[] = {{' ', true, true, true},     {'\t', true, true, true},
                             {'\n', true, false, false},  {'\r', true, true, false},
                             {'\v', true, true, false},   {'\f', true, true, false},
                             {',', false, false, false},  {'0', false, false, false},
                             {'\0', false, false, false}, {'\x85', false, false, false}};
  for (const BlankCase& c : cases) {
    EXPECT_EQ(IsBlank(c.c), c.blank) << static_cast<int>(c.c);
    EXPECT_EQ(IsBlankInLine(c.c), c.blankInLine) << static_cast<int>(c.c);
    EXPECT_EQ(IsSpaceOrTab(c.c), c.spaceOrTab) << static_cast<int>(c.c);
  }
}

TEST(BlanksTest, TrimmingTakesOnlyTheBlanksOfTheSetGiven) {
  EXPECT_EQ(SkipBlanks(" \t\n a b \n"), "a b \n");
  EXPECT_EQ(TrimBlanks(" \t\n a b \n"), "a b");
  // With the line set, '\n' stops trimming at both ends, so the "\r" before the trailing one is
  // kept too.
  EXPECT_EQ(TrimBlanks("\n a b \r\n", IsBlankInLine), "\n a b \r\n");
  EXPECT_EQ(TrimBlanks(" a b \r", IsBlankInLine), "a b");
  EXPECT_EQ(TrimTrailingBlanks(" a b \t"), " a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
}

}  // namespace
}  // namespace corvex
