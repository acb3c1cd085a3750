#include "xvfb_server.h"

#include <chrono>
#include <stdexcept>

namespace corvex::testing {

// Xvfb names the display it chose on the descriptor given, once it accepts clients.
XvfbServer::XvfbServer()
    : process_({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
               true) {
  if (!process_.AwaitFirstLine(std::chrono::milliseconds(20000))) {
    const int status = process_.Stop();
    throw std::runtime_error("Xvfb did not come up (exit status " + std::to_string(status) + ")");
  }
  display_ = ":" + process_.FirstLine();
}

}  // namespace corvex::testing
