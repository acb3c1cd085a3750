#include "board_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace corvex::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStartLimit(5000);
// A board that does not end by itself within this is killed, so a hung board fails the test
// instead of the whole run.
constexpr milliseconds kExitLimit(10000);

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Reads the board's one stdout line ("COMn -> /dev/pts/m"), which it prints once the link
// exists; false when the line does not come in time or the board ended first.
bool ReadStartLine(int fd, std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    line.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

BoardProcess::BoardProcess(const std::filesystem::path& portDir, int com,
                           std::vector<std::string> extraArgs)
    : link_(portDir / ("COM" + std::to_string(com))) {
  std::vector<std::string> args = {CORVEX_BOARD_EXECUTABLE, "--port-dir", portDir.string(), "--com",
                                   std::to_string(com)};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error(std::string("cannot start corvex-board: ") + std::strerror(spawned));
  }
  std::string line;
  const bool started = ReadStartLine(out[0], line);
  close(out[0]);
  if (!started || !std::filesystem::is_symlink(link_)) {
    const int status = Stop();
    throw std::runtime_error("corvex-board did not come up on " + link_.string() +
                             " (exit status " + std::to_string(status) + ")");
  }
}

BoardProcess::~BoardProcess() { Stop(); }

int BoardProcess::Stop() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  return Wait();
}

int BoardProcess::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  return Wait();
}

int BoardProcess::Wait() {
  if (pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + kExitLimit;
  int waitStatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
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
