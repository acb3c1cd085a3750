// "moveto" of demonstration programs on a real X server: the pointer glides into the window
// titled "QOR EVM Control" and clicks where the program says; without an X display the line
// says why, once per run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "core_reset.h"
#include "log/log.h"
#include "log_lines.h"
#include "program/program_loader.h"
#include "recording_x11_window.h"
#include "runner/program_runner.h"
#include "scripted_boxes.h"
#include "shell/gui_shell.h"
#include "temp_dir.h"
#include "xvfb_server.h"

namespace corvex {
namespace {

using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::Optional;

using Point = testing::RecordingX11Window::Point;

class MovetoTest : public ::testing::Test {
 protected:
  // Core state is reset and the shell installed before each test. DISPLAY is saved because tests
  // set or unset it.
  MovetoTest() : shell_(boxes_) {
    ResetCore();
    InstallShell(&shell_);
    if (const char* display = std::getenv("DISPLAY")) savedDisplay_ = display;
  }
  ~MovetoTest() override {
    // The shell is uninstalled before the reset so the core no longer points at shell_, which is
    // destroyed after this body.
    InstallShell(nullptr);
    ResetCore();
    if (savedDisplay_) {
      setenv("DISPLAY", savedDisplay_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

  // Starts a private X server and makes it the display in use; it outlives the shell's
  // connection to it.
  std::string StartXServer() {
    // emplace replaces any server already running in this fixture.
    server_.emplace();
    setenv("DISPLAY", server_->DisplayName().c_str(), 1);
    return server_->DisplayName();
  }

  void Run(const std::string& program) {
    // The temporary stream is flushed and closed at the end of this statement, before
    // LoadTestProgram reads the file.
    std::ofstream(dir_.Path() / "demo.tp") << program;
    ASSERT_TRUE(LoadTestProgram("demo.tp").kept);
    RunTestProgram({});
  }

  [[nodiscard]] std::vector<std::string> Log() const {
    return testing::LogTexts(dir_.ReadFile(std::string(kLogFileName)));
  }

 private:
  testing::TempDir dir_;
  std::optional<testing::XvfbServer> server_;
  testing::ScriptedBoxes boxes_;
  gui::GuiShell shell_;
  std::optional<std::string> savedDisplay_;
};

// The maximum time to wait for each expected click.
constexpr milliseconds kClickLimit(20000);

TEST_F(MovetoTest, ClicksIntoTheSiblingWindowAtTheOffsetsGiven) {
  const std::string display = StartXServer();
  // The decoy covers the sibling's screen area, so a click only lands in the sibling if the target
  // is chosen by its title.
  testing::RecordingX11Window decoy(display, "Other program", {0, 0}, {640, 480});
  testing::RecordingX11Window sibling(display, "QOR EVM Control", {100, 80}, {200, 150});
  Run("demo\nmoveto 30 40\nmoveto 150 100\n");
  EXPECT_THAT(sibling.NextClick(kClickLimit), Optional(Point{30, 40}));
  EXPECT_THAT(sibling.NextClick(kClickLimit), Optional(Point{150, 100}));
  // The pointer ends at the window origin plus the last offsets: 100 + 150 = 250 and 80 + 100 =
  // 180.
  EXPECT_EQ(sibling.Pointer(), (Point{250, 180}));
}

TEST_F(MovetoTest, WithoutTheSiblingWindowThePointerStays) {
  const std::string display = StartXServer();
  // This title only starts with the expected one, and the pointer stays put, so the title must
  // match exactly.
  testing::RecordingX11Window other(display, "QOR EVM Control (old)", {100, 80}, {200, 150});
  const Point before = other.Pointer();
  Run("demo\nmoveto 30 40\n");
  EXPECT_EQ(other.Pointer(), before);
  EXPECT_THAT(Log(), ::testing::Not(::testing::Contains(::testing::HasSubstr("moveto does"))));
}

TEST_F(MovetoTest, WithoutAnXDisplayTheLineSaysWhyOncePerRun) {
  unsetenv("DISPLAY");
  Run("demo\nmoveto 30 40\nmoveto 50 60\n");
  // The loaded program is run twice. Each run has two moveto lines but logs the reason once,
  // giving 2 in all.
  RunTestProgram({});
  const auto log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "*** moveto does nothing: no X display: DISPLAY is not set ***"),
            2);
}

}  // namespace
}  // namespace corvex
