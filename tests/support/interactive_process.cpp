/*
 * Runs a program with its stdin and stdout on pipes and its stderr on an unlinked temporary file,
 * so a test can write lines, read lines as they come and collect the rest at the end. ReadLine and
 * Finish share pending_, the output read but not yet handed out, and Finish moves what is left of
 * it into its result. Finish closes the input, reaps the child and sets pid_ to -1, so the
 * destructor then kills nothing; before that, the destructor kills and reaps the program. The
 * destructor closes whichever descriptors are still open.
 */
#include "interactive_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace corvex::testing {
namespace {

// Bounds ReadLine's whole wait and each single poll in Finish.
constexpr std::chrono::seconds kLineLimit(30);

}  // namespace

InteractiveProcess::InteractiveProcess(const std::string& program,
                                       const std::vector<std::string>& arguments) {
  int input[2];
  int output[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 copies onto 0, 1 and 2 do
  // not carry the flag, so only those survive the exec.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  char pattern[] = "/tmp/corvex-stderr-XXXXXX";
  errors_ = mkostemp(pattern, O_CLOEXEC);
  if (errors_ < 0) throw std::runtime_error("mkostemp failed");
  // Unlinked at once: the name vanishes, but the open descriptor keeps the file readable for
  // Finish.
  unlink(pattern);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors_, STDERR_FILENO);
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so `program` must be a path to the executable.
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's copies of the child's ends lets a read on output_ return 0 once the child
  // closes its stdout.
  close(input[0]);
  close(output[1]);
  input_ = input[1];
  output_ = output[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + program);
  }
}

InteractiveProcess::~InteractiveProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {input_, output_, errors_}) {
    if (fd >= 0) close(fd);
  }
}

void InteractiveProcess::WriteLine(const std::string& line) const {
  const std::string text = line + "\n";
  // Loops over partial writes and retries on EINTR; a write that takes nothing or fails otherwise
  // throws.
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t count = write(input_, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error("the program no longer reads its input");
    written += static_cast<std::size_t>(count);
  }
}

std::string InteractiveProcess::ReadLine() {
  const auto deadline = std::chrono::steady_clock::now() + kLineLimit;
  for (;;) {
    // Lines split at '\n' only; a '\r' before it stays in the line.
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    // Recomputed on each round, so all partial reads together stay within the 30 s limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("no line of output in time");
    pollfd entry{output_, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that times out loops back, and the deadline check above then throws.
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // A read of 0 means the program closed its output; a partial line stays in pending_.
    if (count <= 0) throw std::runtime_error("the program ended before the line came");
    pending_.append(buffer, static_cast<std::size_t>(count));
  }
}

void InteractiveProcess::Signal(int signal) const { kill(pid_, signal); }

ProcessResult InteractiveProcess::Finish() {
  // Closing stdin first gives the program end of input, so it can finish on its own.
  close(input_);
  input_ = -1;
  ProcessResult result;
  char buffer[4096];
  for (;;) {
    pollfd entry{output_, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(kLineLimit.count() * 1000));
    if (ready < 0 && errno == EINTR) continue;
    // Thirty seconds with no output kills the program; the break below then goes on to reap it.
    if (ready == 0) kill(pid_, SIGKILL);  // a program that ignores the end of its input
    if (ready <= 0) break;
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(count));
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A program ended by a signal gets 128 plus its number, e.g. SIGKILL (9) gives 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = std::exchange(pending_, {});
  result.err = ReadFromStart(errors_);
  return result;
}

}  // namespace corvex::testing
