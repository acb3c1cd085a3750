// The scope that sets the link's modes for a transfer puts them back on every way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core_reset.h"
#include "link/link.h"
#include "recording_shell.h"
#include "scripted_link.h"
#include "temp_dir.h"

namespace corvex {
namespace {

// Resets the core and installs the ScriptedLink, so OpenPort hands back this fixture's link.
class LinkModesTest : public ::testing::Test {
 protected:
  LinkModesTest() {
    ResetCore();
    link.Install();
  }
  // The destructor body runs before the members are destroyed, so the core is reset while the link
  // still exists.
  ~LinkModesTest() override { ResetCore(); }

  testing::TempDir dir;
  testing::RecordingShell shell;
  testing::ScriptedLink link;
};

constexpr LinkModes kHiddenPolling{.showFrames = false, .timeouts = TimeoutMode::kPoll};
constexpr LinkModes kShownReading{.showFrames = true, .timeouts = TimeoutMode::kRead};

// A transfer that stops half-way, by a return or an exception.
int Transfer(bool stopEarly) {
  // The first modes apply now and the second take effect when the scope ends, on any way out of
  // the function.
  const LinkModeScope modes(kHiddenPolling, kShownReading);
  if (stopEarly) return 1;
  throw std::runtime_error("stopped");
}

TEST_F(LinkModesTest, EveryWayOutPutsTheModesAfterInPlace) {
  ASSERT_EQ(OpenPort(false), &link);
  EXPECT_EQ(Transfer(true), 1);
  EXPECT_EQ(link.Timeouts(), kReadModeTimeouts);
  EXPECT_EQ(ShowFramesFlag(), 1);

  // Puts the normal mode back first, so the checks after the throw can only pass if the scope
  // restored the modes.
  portSetNormalMode();
  EXPECT_THROW(Transfer(false), std::runtime_error);
  EXPECT_EQ(link.Timeouts(), kReadModeTimeouts);
  EXPECT_EQ(ShowFramesFlag(), 1);
}

TEST_F(LinkModesTest, ModesHoldInsideAndReapplyAfterAPortOpenedAfresh) {
  ASSERT_NE(OpenPort(false), nullptr);
  // The empty modes are given as the modes to restore later; only the wait mode and hidden frames
  // apply here.
  const LinkModeScope modes({.showFrames = false, .timeouts = TimeoutMode::kWait, .waitSeconds = 3},
                            {});
  EXPECT_EQ(link.Timeouts(), WaitModeTimeouts(3));
  EXPECT_EQ(ShowFramesFlag(), 0);
  ClosePort();
  ASSERT_NE(OpenPort(false), nullptr);
  EXPECT_EQ(link.Timeouts(), kNormalTimeouts);
  // A port opened again starts with normal timeouts. Reapply sets the scope's modes on it once
  // more.
  modes.Reapply();
  EXPECT_EQ(link.Timeouts(), WaitModeTimeouts(3));
  EXPECT_EQ(ShowFramesFlag(), 0);
}

}  // namespace
}  // namespace corvex
