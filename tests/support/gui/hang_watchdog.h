// A GUI test runs the window on its own thread, and an exchange that never ends blocks that
// thread for good: this watchdog, on a thread of its own, ends the process with a message when
// a test outlives its limit, so that a hang fails the test instead of stalling the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace corvex::testing {

class HangWatchdog {
 public:
  HangWatchdog(std::chrono::milliseconds limit, std::string what);
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;
  ~HangWatchdog();

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace corvex::testing
