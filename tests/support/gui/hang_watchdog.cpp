/*
 * A thread waits on done_ for up to the limit. The destructor sets finished_ under the mutex,
 * notifies and joins, so a thread still waiting ends quietly; past the limit, it reports to stderr
 * and exits the process.
 */
#include "hang_watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace corvex::testing {

// thread_ is declared last, so the mutex, condition and flag exist before the thread starts.
HangWatchdog::HangWatchdog(std::chrono::milliseconds limit, std::string what)
    : thread_([this, limit, what = std::move(what)] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
        std::fprintf(stderr, "HangWatchdog: %s still running after %lld ms\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // Nothing on the blocked thread can be unwound from here.
        std::_Exit(EXIT_FAILURE);
      }) {}

HangWatchdog::~HangWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_one();
  thread_.join();
}

}  // namespace corvex::testing
