// corvex as a user starts it, with or without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_process.h"
#include "interactive_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class ProgramStartTest : public ::testing::Test {
 protected:
  // An environment without any display, whose home and runtime folders are the test's own,
  // and `extra` on top.
  [[nodiscard]] std::vector<std::string> EnvironmentWithoutDisplay(
      const std::vector<std::string>& extra = {}) const {
    // The one folder serves as HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, so anything the program
    // writes under them lands in the test's own folder. PATH is fixed, so the result does not
    // depend on the caller's search path.
    const std::string home = dir.Path().string();
    std::vector<std::string> environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home,
                                            "XDG_RUNTIME_DIR=" + home, "PATH=/usr/bin:/bin"};
    // The extra entries come after the base ones. With no extra, the program sees neither DISPLAY
    // nor WAYLAND_DISPLAY.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
  }

  // A fresh folder for each test. It is the home folder, the folder passed with --port-dir, and
  // the place where boards write their traces and the window its recording.
  testing::TempDir dir;
};

// Both runs lack a display, so a zero exit shows these two options are answered before any display
// is sought.
TEST_F(ProgramStartTest, HelpAndVersionNeedNoDisplay) {
  const auto help =
      testing::RunProcess(CORVEX_GUI_EXECUTABLE, {"--help"}, EnvironmentWithoutDisplay());
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: corvex [options]\n"));
  EXPECT_THAT(help.out, HasSubstr("--port <PORT>"));
  EXPECT_THAT(help.out, HasSubstr("--port-dir <DIR>"));
  EXPECT_THAT(help.out, HasSubstr("--search <LIST>"));
  // Help goes to standard output alone; an empty standard error is part of the check.
  EXPECT_EQ(help.err, "");

  const auto version =
      testing::RunProcess(CORVEX_GUI_EXECUTABLE, {"--version"}, EnvironmentWithoutDisplay());
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, std::string("corvex ") + CORVEX_VERSION + "\n");
}

TEST_F(ProgramStartTest, WithoutADisplayItSaysSoInOneLineAndExitsOne) {
  // Each case pairs the extra variables with the start of the expected message. With nothing
  // extra, the message is about the missing variables. With DISPLAY=:97, it is about a named
  // display that does not open. With QT_QPA_PLATFORM=xcb alone, it is still the missing-variables
  // message, since a platform setting is not a display.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "corvex: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {{"DISPLAY=:97"}, "corvex: cannot open the display ':97'"},
      {{"QT_QPA_PLATFORM=xcb"}, "corvex: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
  };
  for (const auto& [extra, message] : cases) {
    const auto result =
        testing::RunProcess(CORVEX_GUI_EXECUTABLE, {"--port-dir", dir.Path().string()},
                            EnvironmentWithoutDisplay(extra));
    // The message is streamed with the failure so that a failing case can be told apart from the
    // other two.
    EXPECT_EQ(result.exitStatus, 1) << message;
    EXPECT_THAT(result.err, StartsWith(message));
    // Exactly one newline in standard error means the whole complaint fits on one line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ProgramStartTest, APortThatIsNoPortIsAUsageError) {
  // The offscreen platform takes the display out of the way, so only the port argument can stop
  // the start. Exit status 2, a usage error, is kept apart from the 1 used for a missing display.
  const auto result = testing::RunProcess(CORVEX_GUI_EXECUTABLE, {"--port", "LPT1"},
                                          EnvironmentWithoutDisplay({"QT_QPA_PLATFORM=offscreen"}));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "corvex: 'LPT1' is not a port: give COMn or a device path beginning with /\n");
}

TEST_F(ProgramStartTest, ASearchListOfAnythingButComNamesIsAUsageError) {
  // COM3 lies inside the allowed COM0 to COM12 and COM13 does not. The message quotes the entry
  // that fails.
  const auto result = testing::RunProcess(CORVEX_GUI_EXECUTABLE, {"--search", "COM3,COM13"},
                                          EnvironmentWithoutDisplay({"QT_QPA_PLATFORM=offscreen"}));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "corvex: --search takes COM0 to COM12, not 'COM13'\n");
}

// Other instruments may hang on the ports the search would otherwise write to.
TEST_F(ProgramStartTest, TheStartUpSearchWritesToNoPortOutsideTheSearchList) {
  // Two boards share the port folder, on COM3 and COM5, and each traces what it receives into its
  // own file.
  testing::BoardProcess asked(dir.Path(), 3, {"--trace", "asked"});
  testing::BoardProcess other(dir.Path(), 5, {"--trace", "other"});
  testing::InteractiveProcess window(CORVEX_GUI_EXECUTABLE, {"--port-dir", dir.Path().string(),
                                                             "--search", "COM3", "--report-shown"});
  // --report-shown makes the window print "shown". After that the window is terminated, and Finish
  // waits for it to exit before the traces are read.
  ASSERT_EQ(window.ReadLine(), "shown");
  window.Signal(SIGTERM);
  window.Finish();
  EXPECT_THAT(dir.ReadFile("asked"), StartsWith("0108000304FF0000\n"));
  // An empty trace for the COM5 board means the search sent it nothing at all.
  EXPECT_EQ(dir.ReadFile("other"), "");
}

TEST_F(ProgramStartTest, ARecordingStartsAfterTheStartUpSearchWithTheBoardFound) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  testing::InteractiveProcess window(
      CORVEX_GUI_EXECUTABLE, {"--port-dir", dir.Path().string(), "--search", "COM3", "--record",
                              "session.jsonl", "--report-shown"});
  ASSERT_EQ(window.ReadLine(), "shown");
  window.Signal(SIGTERM);
  window.Finish();
  // This confirms the search did reach the board before the recording is checked.
  ASSERT_THAT(dir.ReadFile("trace"), StartsWith("0108000304FF0000\n"));
  // The header alone: the search's probe is no part of the session.
  const std::string recording = dir.ReadFile("session.jsonl");
  EXPECT_THAT(recording, StartsWith("{\"format\":\"corvex-recording\",\"version\":1,"));
  EXPECT_THAT(recording, HasSubstr(std::string("\"program\":\"corvex ") + CORVEX_VERSION + "\""));
  EXPECT_THAT(recording, HasSubstr("\"board\":\"MXD5230"));
  // One newline means the file holds the header line and nothing more.
  EXPECT_EQ(std::count(recording.begin(), recording.end(), '\n'), 1);
}

}  // namespace
}  // namespace corvex
