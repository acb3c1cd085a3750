// What another process finds when it tries to take a file that a station writes: the lock is
// per process, so only a child of the test can see the test's own lock.
#pragma once

#include <string>

namespace corvex::testing {

enum class OtherProcessTake { kTaken, kRefusedByUs, kOtherwise };

// Forks a child that tries to take `path` and reports how that went.
OtherProcessTake TakeInAnotherProcess(const std::string& path);

}  // namespace corvex::testing
