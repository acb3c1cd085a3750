// A program a test talks to while it runs: lines written to its standard input, lines read
// from its standard output as they come.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "run_process.h"

namespace corvex::testing {

class InteractiveProcess {
 public:
  InteractiveProcess(const std::string& program, const std::vector<std::string>& arguments);
  InteractiveProcess(const InteractiveProcess&) = delete;
  InteractiveProcess& operator=(const InteractiveProcess&) = delete;
  ~InteractiveProcess();  // kills a program still running

  [[nodiscard]] pid_t Pid() const { return pid_; }
  void WriteLine(const std::string& line) const;
  // Sends the program `signal` (SIGTERM, say) while it runs.
  void Signal(int signal) const;
  // The next line of output without its line end; throws std::runtime_error when none comes
  // within a generous limit (the program hangs or has ended).
  std::string ReadLine();
  // Closes the program's input and waits for its end: its status, the output not read yet and
  // everything it wrote on stderr.
  ProcessResult Finish();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;  // an unlinked file the program's stderr goes to
  std::string pending_;
};

}  // namespace corvex::testing
