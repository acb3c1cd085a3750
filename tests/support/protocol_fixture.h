// Protocol module tests over a pseudo-terminal named COM5 whose board side is scripted: the core
// in its start state, boxes recorded, the log in a private directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core_reset.h"
#include "link/link.h"
#include "link/port_names.h"
#include "log/log.h"
#include "log_lines.h"
#include "recording_shell.h"
#include "scripted_board.h"
#include "temp_dir.h"

namespace corvex::testing {

class ProtocolFixture : public ::testing::Test {
 protected:
  ProtocolFixture() {
    ResetCore();
    SetPortDirectory(dir.Path().string());
    std::filesystem::create_symlink(board.DevicePath(), dir.Path() / "COM5");
    detail::StorePortName("COM5");
  }
  ~ProtocolFixture() override { ResetCore(); }

  [[nodiscard]] std::vector<std::string> FileLog() const {
    return LogTexts(dir.ReadFile(std::string(kLogFileName)));
  }

  TempDir dir;
  RecordingShell shell;
  ScriptedBoard board;
};

}  // namespace corvex::testing
