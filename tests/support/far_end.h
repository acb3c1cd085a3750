// A pseudo-terminal whose master side a test plays as the far end of the serial line.
#pragma once

#include <string>

namespace corvex::testing {

class FarEnd {
 public:
  FarEnd();
  FarEnd(const FarEnd&) = delete;
  FarEnd& operator=(const FarEnd&) = delete;
  ~FarEnd();

  void Send(const std::string& text) const;
  // What has arrived so far (waits up to `waitMs` for the first character).
  [[nodiscard]] std::string Receive(int waitMs = 1000) const;
  // The terminal device the program opens.
  [[nodiscard]] const std::string& DevicePath() const { return devicePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string devicePath_;
};

}  // namespace corvex::testing
