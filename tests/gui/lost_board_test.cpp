// The window when its board goes away and comes back: it reports the loss once and goes on
// with the board that is back, without a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/corvexdlg.h"
#include "board_process.h"
#include "main_window_fixture.h"
#include "pages/tab15693.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using LostBoardTest = testing::MainWindowFixture;

TEST_F(LostBoardTest, TheWindowReportsTheLossOnceAndWorksWithTheBoardThatIsBack) {
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kUpdateId);
  ASSERT_THAT(PayloadsAfterSearch(), ElementsAre("120C", "121C"));
  ASSERT_THAT(boxes.shown, IsEmpty());

  KillBoard();
  ClickMain(gui::kUpdateId);
  EXPECT_THAT(boxes.Texts(), Contains("Failed to open port COM3"));
  const auto pane = PaneLog();
  const std::string lost = "Lost the link on COM3 (" + (dir.Path() / "COM3").string() + " -> ";
  EXPECT_EQ(std::ranges::count_if(
                pane, [&lost](const std::string& line) { return line.starts_with(lost); }),
            1);
  EXPECT_THAT(pane, Contains(StartsWith("COM3 (" + (dir.Path() / "COM3").string())));

  boxes.shown.clear();
  StartBoard(3);
  ClickMain(gui::kUpdateId);
  EXPECT_EQ(BoardTrace(), "0109000304120C0000\n0109000304121C0000\n");
  EXPECT_THAT(boxes.shown, IsEmpty());
}

// The board dies while the window is idle and is back on another device before the next
// command: the frame that finds the link lost goes out on the port opened anew.
TEST_F(LostBoardTest, SetProtocolGoesOutAtOnceToABoardStartedAgainOnItsCom) {
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kUpdateId);
  const std::string lostDevice = BoardDevice();
  KillBoard();
  StartBoard(3);
  ASSERT_NE(BoardDevice(), lostDevice);

  Click(PageAt(gui::PageIndex(gui::PageKind::k15693)), gui::kSetProtocolId);
  EXPECT_THAT(boxes.shown, IsEmpty());
  EXPECT_THAT(testing::TracePayloads(BoardTrace()),
              ElementsAre("100121", "1000210100", "F000", "F1FF"));
  const auto log = FileLog();
  EXPECT_THAT(log, Not(Contains("*** Read TIMEOUT ***")));
  const std::string lost = "Lost the link on COM3 (" + (dir.Path() / "COM3").string() + " -> " +
                           lostDevice +
                           "): Input/output error; the next exchange opens the port again";
  const auto lostAt = std::ranges::find(log, lost);
  ASSERT_NE(lostAt, log.end());
  ASSERT_GE(log.end() - lostAt, 4);
  EXPECT_EQ(*std::prev(lostAt), "*** Write to port failed ***");
  EXPECT_EQ(*std::next(lostAt), "COM3");
  EXPECT_EQ(*std::next(lostAt, 2), "--> 010A0003041001210000");
  EXPECT_THAT(*std::next(lostAt, 3), StartsWith("<-- "));
}

}  // namespace
}  // namespace corvex
