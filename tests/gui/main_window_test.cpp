// The main window: start-up, the log pane, the status panel and Exit, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "app/corvexdlg.h"
#include "link/link.h"
#include "main_window_fixture.h"

namespace corvex {
namespace {

using gui::CCorvexDlg;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class MainWindowTest : public testing::MainWindowFixture {};

TEST_F(MainWindowTest, StartsWithTheBoardFoundAndTheSwitchesInTheirStartState) {
  StartBoard(3);
  OpenMainWindow();
  const CCorvexDlg& window = Window();
  EXPECT_EQ(window.windowTitle().toStdString(), gui::kMainCaption);
  EXPECT_TRUE(window.IsControlShown(gui::kEnableChipId));
  EXPECT_EQ(window.ItemText(gui::kEnableChipId), "Enable MXD5230");
  EXPECT_EQ(window.IsChecked(gui::kEnableChipId), 1);
  EXPECT_EQ(window.IsChecked(gui::kMainChannelAmId), 1);
  EXPECT_EQ(window.IsChecked(gui::kAgcOnId), 0);
  EXPECT_FALSE(window.IsControlEnabled(gui::kPortFieldId));
  EXPECT_FALSE(window.IsControlEnabled(gui::kSelectPortId));
  EXPECT_FALSE(window.IsControlShown(gui::kAutoDetectId));
  EXPECT_FALSE(window.IsControlShown(gui::kPortListId));
  EXPECT_EQ(PortName(), "COM3");
  EXPECT_EQ(window.ComboItemText(gui::kPortListId, window.ComboSelection(gui::kPortListId)),
            "COM3");
  const auto pane = PaneLog();
  EXPECT_THAT(pane, Contains("COM12"));
  EXPECT_THAT(pane, Contains("**** COM Port found! ****"));
  EXPECT_THAT(pane, Contains("--> 0108000304FF0000"));
  EXPECT_THAT(pane, Contains("<-- MXD5230 EVM V1.0"));
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace corvex
