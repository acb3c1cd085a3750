// SIGINT and SIGTERM as a request to stop once the work under way is whole: the first one sets
// a flag that the command polls; a second one, with the default action back, ends the program at
// once. The previous actions come back when the object goes.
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

}  // namespace corvex::cli
