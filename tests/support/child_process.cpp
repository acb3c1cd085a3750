/*
 * Spawns a program with its standard output on a pipe that the parent reads for a first line. A
 * polling waitpid reaps the child and kills it after ten seconds. Stop and Kill signal the child
 * and then call Wait, which sets pid_ to -1 once the child is reaped and keeps its status in
 * status_, so later calls return that status without signalling again. The destructor stops the
 * child before closing the pipe.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvex::testing {
namespace {

using std::chrono::milliseconds;

// A program that does not end within this is killed, so a hung child fails its test instead
// of the whole run.
constexpr milliseconds kExitLimit(10000);

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  // For example, a child ended by SIGTERM (15) reports 143.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> arguments, bool quiet) {
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which live until the constructor returns, past
  // posix_spawnp.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the child except the copy that dup2 places on its
  // standard output.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, the read end sees end-of-file once the child's output
  // closes, so AwaitFirstLine returns false instead of waiting out its limit.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(spawned));
  }
  output_ = out[0];
}

ChildProcess::~ChildProcess() {
  Stop();
  if (output_ >= 0) close(output_);
}

bool ChildProcess::AwaitFirstLine(milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  // A read can bring more than one line; only the text before the first newline is kept and the
  // rest is dropped.
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{output_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the time ran out with nothing to read.
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t count = read(output_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Zero bytes means end-of-file: the child closed its output before finishing a line.
    if (count <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  firstLine_ = text.substr(0, text.find('\n'));
  return true;
}

int ChildProcess::Stop() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  return Wait();
}

int ChildProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  return Wait();
}

int ChildProcess::Wait() {
  // After the child is reaped, every further call returns the stored status.
  if (pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
  int waitStatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
    if (done == pid_) break;
    // When waitpid fails for a reason other than EINTR, status_ keeps its earlier value, -1 if the
    // child was never reaped.
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      // After SIGKILL a blocking wait reaps the child.
      waitpid(pid_, &waitStatus, 0);
      break;
    }
    std::this_thread::sleep_for(milliseconds(2));
  }
  pid_ = -1;
  status_ = StatusOf(waitStatus);
  return status_;
}

}  // namespace corvex::testing
