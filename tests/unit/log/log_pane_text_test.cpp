/*
 * Tests LogPaneTextModel, which holds the text of a log pane. It counts lines the way a multi-line
 * edit does: one more than the line breaks. It keeps the text within kMaxLines by dropping the
 * oldest lines before a new one goes in. Clear shows a single blank until the next line arrives,
 * and Reset returns to the empty state.
 */
#include "log/log_pane_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvex {
namespace {

// Every line ends in CRLF, so the pane's text always ends on a break.
std::string Line(int number) { return "12:00:00.000\tmessage " + std::to_string(number) + "\r\n"; }

// Lines first..last, as the pane holds them.
std::string Lines(int first, int last) {
  std::string text;
  for (int number = first; number <= last; ++number) {
    text += Line(number);
  }
  return text;
}

class LogPaneTextTest : public ::testing::Test {
 protected:
  void AddLines(int first, int last) {
    for (int number = first; number <= last; ++number) {
      pane_.Add(Line(number));
    }
  }

  LogPaneTextModel pane_;
};

TEST(LogPaneTextCountTest, CountsLinesAsAMultiLineEdit) {
  struct Case {
    std::string_view text;
    int lines;
  };
  // Each "\n" adds a line, so text ending in a break counts an empty last line: "a\r\nb\r\n" is 3,
  // and a lone "\n" counts as well.
  const std::vector<Case> cases = {
      {"", 1}, {" ", 1}, {"a\r\n", 2}, {"a\r\nb", 2}, {"a\r\nb\r\n", 3}, {"\na\r\n", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LogPaneTextModel::CountLines(c.text), c.lines) << "text: " << c.text;
  }
}

TEST_F(LogPaneTextTest, StartsEmpty) { EXPECT_EQ(pane_.Shown(), ""); }

TEST_F(LogPaneTextTest, KeepsAHundredLines) {
  AddLines(1, 100);
  EXPECT_EQ(pane_.Shown(), Lines(1, 100));
}

TEST_F(LogPaneTextTest, HundredAndFirstLineDropsThirteenOldestBeforeGoingIn) {
  AddLines(1, 101);
  EXPECT_EQ(pane_.Shown(), Lines(14, 101));
}

TEST_F(LogPaneTextTest, StaysBoundedAndEndsWithTheNewestLineOverALongRun) {
  for (int number = 1; number <= 1000; ++number) {
    pane_.Add(Line(number));
    // One above kMaxLines is allowed, because the trailing break counts as a line.
    ASSERT_LE(LogPaneTextModel::CountLines(pane_.Shown()), LogPaneTextModel::kMaxLines + 1)
        << "after line " << number;
    ASSERT_TRUE(pane_.Shown().ends_with(Line(number)));
  }
}

TEST_F(LogPaneTextTest, EmbeddedLineBreaksCountTowardsTheLimit) {
  std::string block;
  for (int i = 0; i < 99; ++i) {
    block += "x\r\n";
  }
  pane_.Add(Line(1));
  pane_.Add(block);
  pane_.Add(Line(2));  // 101 lines counted before it: one whole line and 12 of the block go

  std::string rest;
  for (int i = 0; i < 99 - 12; ++i) {
    rest += "x\r\n";
  }
  EXPECT_EQ(pane_.Shown(), rest + Line(2));
}

TEST_F(LogPaneTextTest, ClearShowsOneBlankAndTheNextLineAlone) {
  AddLines(1, 5);
  pane_.Clear();
  EXPECT_EQ(pane_.Shown(), " ");
  pane_.Add(Line(6));
  // The blank placeholder is replaced by the next line, not kept in front of it.
  EXPECT_EQ(pane_.Shown(), Line(6));
}

TEST_F(LogPaneTextTest, ResetForgetsLinesAndClear) {
  AddLines(1, 100);
  pane_.Clear();
  pane_.Reset();
  // Reset after Clear gives back "", not the blank, so Reset also forgets the cleared state.
  EXPECT_EQ(pane_.Shown(), "");
  pane_.Add(Line(1));
  EXPECT_EQ(pane_.Shown(), Line(1));
}

}  // namespace
}  // namespace corvex
