// A corvex-board process for end-to-end tests: started on a port of a test's own directory,
// stopped (and waited for) when the test is done.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvex::testing {

class BoardProcess {
 public:
  // Starts corvex-board serving portDir/COM<com> with the extra options; returns once the link
  // portDir/COM<com> exists (throws std::runtime_error if the board does not come up within 5 s).
  BoardProcess(const std::filesystem::path& portDir, int com,
               std::vector<std::string> extraArgs = {});
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;
  ~BoardProcess();  // SIGTERM if still running, waits

  // SIGTERM, wait; returns the exit status (WEXITSTATUS, or 128 + signal).
  int Stop();
  // SIGKILL, wait: the board vanishes as an unplugged one does, leaving its link behind.
  int Kill();
  // Waits for the board to exit on its own (--exit-after); returns its status as Stop does.
  int Wait();

  [[nodiscard]] pid_t Pid() const { return pid_; }
  [[nodiscard]] std::filesystem::path LinkPath() const { return link_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::filesystem::path link_;
};

}  // namespace corvex::testing
