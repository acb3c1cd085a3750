// The window when its board goes away and comes back: it reports the loss once and goes on
// with the board that is back, without a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/corvexdlg.h"
#include "main_window_fixture.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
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

}  // namespace
}  // namespace corvex
