/*
 * Runs a child program with posix_spawnp and collects what it writes. Standard output goes to an
 * unlinked temporary file, and standard error goes either to a second such file or to a
 * pseudo-terminal. RunProcess and RunProcessOnTerminal prepare these destinations and pass the
 * descriptors to the shared Run, which polls for the child's exit against a deadline and kills the
 * child when the deadline passes. After Run returns, each file is read back from offset zero. On
 * the terminal path the master end is drained on every poll and once more after the child has
 * ended.
 */
#include "run_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

// Passed to posix_spawnp when no environment is given, so the child inherits the test's own
// environment.
extern char** environ;

namespace corvex::testing {
namespace {

// An unnamed temporary file that the child writes and the parent reads back.
class CaptureFile {
 public:
  // mkstemp creates and opens the file, and unlinking the name at once means the file disappears
  // when the last descriptor to it is closed, the child's included.
  CaptureFile() {
    char pattern[] = "/tmp/corvex-capture-XXXXXX";
    fd_ = mkstemp(pattern);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    unlink(pattern);
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  ~CaptureFile() { close(fd_); }
  [[nodiscard]] int Fd() const { return fd_; }
  // Reads with pread from offset zero, so the file position the child's writes advanced does not
  // matter.
  [[nodiscard]] std::string Content() const { return ReadFromStart(fd_); }

 private:
  int fd_ = -1;
};

}  // namespace

// pread takes an explicit offset and never moves the descriptor's own position. The loop stops on
// 0 (end of file) or -1 (error) and returns what was read so far. For example, a 5000-byte file is
// read as 4096, then 904, then 0.
std::string ReadFromStart(int fd) {
  std::string content;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count <= 0) return content;
    content.append(buffer, static_cast<std::size_t>(count));
    offset += count;
  }
}

namespace {

// Starts `program` with no standard input, its output to `outFd` and its errors to `errFd`,
// tells `started` its process id, and waits for its end, calling `whileRunning` every few
// milliseconds until then; the result holds its exit status.
ProcessResult Run(const std::string& program, const std::vector<std::string>& arguments,
                  const std::optional<std::vector<std::string>>& environment,
                  std::chrono::milliseconds limit, int outFd, int errFd,
                  const std::function<void(pid_t)>& started,
                  const std::function<void()>& whileRunning) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input sees end of file at once instead of blocking.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);

  // argv[0] is the program itself. The char pointers point into `words`, which must outlive the
  // spawn call.
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // When `environment` is empty, envp is built but not used. An engaged but empty vector gives the
  // child an empty environment.
  std::vector<std::string> variables = environment.value_or(std::vector<std::string>());
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                   environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  // Called before the wait loop, so the caller can signal the child while it runs.
  if (started) started(pid);

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // A waitpid interrupted by a signal is retried on the next pass. Any other failure ends the
    // wait.
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      // SIGKILL cannot be caught, so the blocking waitpid that follows returns once the child is
      // reaped. Its status then gives exitStatus 128 + 9 = 137.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    // Runs on every pass, about every 2 ms plus its own time, until the child ends or the deadline
    // passes.
    whileRunning();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Examples: exit(3) gives 3, and death by SIGTERM (15) gives 143.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Everything the pseudo-terminal's master `fd` has to read now.
void ReadAvailable(int fd, std::string& into) {
  char buffer[4096];
  // The master is non-blocking, so read returns -1 once nothing is pending and the loop stops
  // there, as it does on 0.
  for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
    into.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::optional<std::vector<std::string>>& environment,
                         std::chrono::milliseconds limit) {
  CaptureFile out;
  CaptureFile err;
  // Output goes to files, not pipes, so nothing needs reading while the child runs. That is why
  // `whileRunning` does nothing here.
  ProcessResult result = Run(program, arguments, environment, limit, out.Fd(), err.Fd(), {}, [] {});
  result.out = out.Content();
  result.err = err.Content();
  return result;
}

ProcessResult RunProcessOnTerminal(const std::string& program,
                                   const std::vector<std::string>& arguments, int columns,
                                   const std::function<void(pid_t)>& started) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  // The row count is fixed at 24; only the width comes from the caller.
  size.ws_row = 24;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Neither end stays open in the program beyond its stderr.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios modes{};
  tcgetattr(slave, &modes);
  // Clearing OPOST turns off output processing on the slave, so the bytes the program writes reach
  // the master unchanged.
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &modes);
  // Non-blocking, so ReadAvailable returns when the buffer is empty instead of stalling the wait
  // loop.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  CaptureFile out;
  std::string err;
  ProcessResult result;
  try {
    // Read while it runs: a terminal whose buffer is full stops its writer.
    result = Run(program, arguments, std::nullopt, kRunLimit, out.Fd(), slave, started,
                 [&] { ReadAvailable(master, err); });
  } catch (...) {
    // Both terminal ends are closed before the error propagates; `out` closes itself.
    close(master);
    close(slave);
    throw;
  }
  // The parent's slave is closed first. The final drain then collects whatever the child wrote
  // between the last poll and its exit.
  close(slave);
  ReadAvailable(master, err);
  close(master);
  result.out = out.Content();
  result.err = err;
  return result;
}

}  // namespace corvex::testing
