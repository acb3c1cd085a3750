// A program that a test starts beside itself and that announces itself with a first line on
// its standard output (a port it serves, a display it opened); stopped, and waited for, when
// the test is done.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvex::testing {

class ChildProcess {
 public:
  // Starts `arguments` (the first found on the PATH unless it has a slash); throws
  // std::runtime_error when it cannot be started. With `quiet`, its standard error is dropped.
  explicit ChildProcess(std::vector<std::string> arguments, bool quiet = false);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // Stop()

  // Waits up to `limit` for the first line of its output; false when it did not come (or the
  // program ended first).
  bool AwaitFirstLine(std::chrono::milliseconds limit);
  // That line, without its line end.
  [[nodiscard]] const std::string& FirstLine() const { return firstLine_; }

  // SIGTERM, wait; returns the exit status (WEXITSTATUS, or 128 + signal).
  int Stop();
  // SIGKILL, wait.
  int Kill();
  // Waits for it to end on its own (killed after ten seconds); returns its status as Stop does.
  int Wait();

  [[nodiscard]] pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int status_ = -1;
  std::string firstLine_;
};

}  // namespace corvex::testing
