// Test programs written into a private directory (the current directory while the test runs),
// the core in its start state, and every box recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_reset.h"
#include "log/log.h"
#include "log_lines.h"
#include "program/program_loader.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex::testing {

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() { ResetCore(); }
  ~ProgramFixture() override { ResetCore(); }

  // Writes `content` to `name` in the test's directory, making its folders.
  void Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = dir.Path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }

  // Writes the program and loads it; the boxes of the load are recorded.
  LoadResult WriteAndLoad(const std::string& content, const std::string& name = "main.tp") {
    Write(name, content);
    return LoadTestProgram(name);
  }

  [[nodiscard]] std::vector<std::string> FileLog() const {
    return LogTexts(dir.ReadFile(std::string(kLogFileName)));
  }

  TempDir dir;
  RecordingShell shell;
};

}  // namespace corvex::testing
