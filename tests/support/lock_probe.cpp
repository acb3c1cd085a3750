/*
 * Tests a file lock from outside the test's process: a forked child tries FileLock::Take on the
 * path and returns the outcome as its exit status, which the parent maps back to OtherProcessTake.
 */
#include "lock_probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <variant>

#include "files/file_lock.h"

namespace corvex::testing {

OtherProcessTake TakeInAnotherProcess(const std::string& path) {
  // Read before the fork, so the child can compare it with the holder named in a refusal.
  const pid_t holder = getpid();
  const pid_t child = fork();
  if (child == 0) {
    const auto taken = FileLock::Take(path);
    const auto* problem = std::get_if<FileProblem>(&taken);
    const OtherProcessTake result = problem == nullptr          ? OtherProcessTake::kTaken
                                    : problem->holder == holder ? OtherProcessTake::kRefusedByUs
                                                                : OtherProcessTake::kOtherwise;
    // _exit skips atexit handlers and static destructors the child inherited from the test
    // process.
    _exit(static_cast<int>(result));
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal counts as kOtherwise.
  return WIFEXITED(status) ? static_cast<OtherProcessTake>(WEXITSTATUS(status))
                           : OtherProcessTake::kOtherwise;
}

}  // namespace corvex::testing
