// The chip switches every Set Protocol uses, against corvex-board.
#include "chip/special_functions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board_process.h"
#include "core_reset.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;

class SpecialFunctionsTest : public ::testing::Test {
 protected:
  // ResetCore runs before and after each test, so the port name and flags set in one test do not
  // carry over to the next. `shell` collects the boxes and pane text.
  SpecialFunctionsTest() {
    ResetCore();
    // Port names are resolved to devices inside the test's directory.
    SetPortDirectory(dir.Path().string());
  }
  ~SpecialFunctionsTest() override { ResetCore(); }

  [[nodiscard]] std::string Trace() const { return dir.ReadFile("trace"); }

  testing::TempDir dir;
  testing::RecordingShell shell;
};

TEST_F(SpecialFunctionsTest, ResetSendsAgcOffThenMainChannelAm) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  SetPortName("COM3");
  EXPECT_EQ(ResetSpecialFunctions(), 0);
  // The reset sends exactly two frames, in this order, and shows no box.
  EXPECT_EQ(Trace(), "0109000304F0000000\n0109000304F1FF0000\n");
  EXPECT_TRUE(shell.boxes.empty());
}

TEST_F(SpecialFunctionsTest, ResetLeavesTheChipAloneWhileTheTagSearchRuns) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  SetPortName("COM3");
  // With the tag-search flag set, the reset sends nothing and still returns 0.
  SetTagSearchRunningFlag(1);
  EXPECT_EQ(ResetSpecialFunctions(), 0);
  EXPECT_EQ(Trace(), "");
}

TEST_F(SpecialFunctionsTest, RefusedSendFailsTheResetWithOneReport) {
  // No port name is set, so the send is refused. The reset returns 1 and shows exactly one box.
  EXPECT_EQ(ResetSpecialFunctions(), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Select serial port"));
}

TEST_F(SpecialFunctionsTest, DisablingTheChipRecordsItAndLogsTheRead) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  SetPortName("COM3");
  SwitchChip(0);
  // Each switch sends one frame, and the flag follows the last switch.
  EXPECT_EQ(ChipEnabledFlag(), 0);
  SwitchChip(1);
  EXPECT_EQ(ChipEnabledFlag(), 1);
  EXPECT_EQ(Trace(), "010900030403FF0000\n010900030403000000\n");
  // The read that answered the switch is logged to the pane.
  EXPECT_THAT(shell.paneText, ::testing::HasSubstr("\tread\r\n"));
}

}  // namespace
}  // namespace corvex
