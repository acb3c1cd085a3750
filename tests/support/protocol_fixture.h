// Protocol module tests on a scripted link (port COM5): the core in its start state, boxes
// recorded, the log in a private directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_reset.h"
#include "link/link.h"
#include "log/log.h"
#include "log_lines.h"
#include "recording_shell.h"
#include "scripted_link.h"
#include "temp_dir.h"

namespace corvex::testing {

class ProtocolFixture : public ::testing::Test {
 protected:
  ProtocolFixture() {
    ResetCore();
    board.Install();
  }
  ~ProtocolFixture() override { ResetCore(); }

  [[nodiscard]] std::vector<std::string> FileLog() const {
    return LogTexts(dir.ReadFile(std::string(kLogFileName)));
  }

  TempDir dir;
  RecordingShell shell;
  ScriptedLink board;
};

}  // namespace corvex::testing
