// A private X server (Xvfb) for tests that need real X11 windows and input, whatever display
// the test runs under.
#pragma once

#include <string>

#include "child_process.h"

namespace corvex::testing {

class XvfbServer {
 public:
  // Starts Xvfb on a display it picks itself; throws std::runtime_error when it does not come
  // up within 20 s.
  XvfbServer();

  // ":N", for XOpenDisplay and DISPLAY.
  [[nodiscard]] const std::string& DisplayName() const { return display_; }

 private:
  ChildProcess process_;
  std::string display_;
};

}  // namespace corvex::testing
