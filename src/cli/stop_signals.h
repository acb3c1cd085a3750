// SIGINT and SIGTERM as a request to stop once the work under way is whole: the first one makes
// the core's stop request (link/stop_request.h), which the command and the core's loops poll; a
// second one, with the default action back, ends the program at once. The previous actions come
// back when the object goes.
#pragma once

#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++

namespace corvex::cli {

class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();

  [[nodiscard]] static bool Requested();

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

// Ends a command that a signal stopped: closes the port, logs (and shows on stderr) that the run
// was interrupted and by which signal, closes the log file, and returns kExitStopped.
int FinishInterrupted();

}  // namespace corvex::cli
