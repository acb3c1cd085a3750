// A corvex-board process for end-to-end tests: started on a port of a test's own directory,
// stopped (and waited for) when the test is done.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace corvex::testing {

class BoardProcess {
 public:
  // Starts corvex-board serving portDir/COM<com> with the extra options; returns once the link
  // portDir/COM<com> exists (throws std::runtime_error if the board does not come up within 5 s).
  BoardProcess(const std::filesystem::path& portDir, int com,
               std::vector<std::string> extraArgs = {});
  // SIGTERM, wait; returns the exit status (WEXITSTATUS, or 128 + signal).
  int Stop() { return process_.Stop(); }
  // SIGKILL, wait: the board vanishes as an unplugged one does, leaving its link behind.
  int Kill() { return process_.Kill(); }
  // Waits for the board to exit on its own (--exit-after); returns its status as Stop does.
  int Wait() { return process_.Wait(); }

  [[nodiscard]] pid_t Pid() const { return process_.Pid(); }
  [[nodiscard]] std::filesystem::path LinkPath() const { return link_; }

 private:
  std::filesystem::path link_;
  ChildProcess process_;  // stopped (SIGTERM if still running) and waited for last
};

// The payloads of the frames in a board's --trace file, in order. Each trace line is a frame,
// "01" + length + "0304" + payload + "0000"; a line too short for that stands as it is.
std::vector<std::string> TracePayloads(std::string_view trace);

}  // namespace corvex::testing
