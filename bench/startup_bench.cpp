// Start-up of the window with no board present: from the fork of corvex to its "shown" line,
// and the peak memory (VmHWM) of the window idling after that. Prints the medians over several
// runs beside their targets. Qt's offscreen platform, so it runs without a display.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStartupTargetMs = 400.0;
constexpr double kMemoryTargetMb = 80.0;
constexpr auto kIdle = std::chrono::seconds(1);
constexpr auto kShownTimeOut = std::chrono::seconds(10);

int Runs(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 10; }

// argv-style pointers into strings that outlive the spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The caller's environment on Qt's offscreen platform.
std::vector<std::string> OffscreenEnvironment() {
  constexpr std::string_view kPlatform = "QT_QPA_PLATFORM=";
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).substr(0, kPlatform.size()) != kPlatform)
      variables.emplace_back(*entry);
  }
  variables.push_back(std::string(kPlatform) + "offscreen");
  return variables;
}

// corvex with its stdout on outFd and its stderr (Qt's chatter) discarded; 0 when it failed.
pid_t SpawnCorvex(const std::string& portDir, int outFd) {
  std::vector<std::string> args = {CORVEX_GUI_EXECUTABLE, "--port-dir", portDir, "--report-shown"};
  std::vector<std::string> variables = OffscreenEnvironment();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args.front().c_str(), &actions, nullptr,
                                  Pointers(args).data(), Pointers(variables).data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", args.front().c_str(), std::strerror(spawned));
    return 0;
  }
  return pid;
}

// Reads fd until a line "shown"; false at end of file or after the time-out.
bool AwaitShown(int fd) {
  const auto deadline = Clock::now() + kShownTimeOut;
  std::string text;
  char buffer[256];
  while (text.find("shown\n") == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable = {fd, POLLIN, 0};
    if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return true;
}

// VmHWM of /proc/PID/status, in kB.
std::optional<long> PeakMemoryKb(pid_t pid) {
  constexpr std::string_view kKey = "VmHWM:";
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, kKey.size(), kKey) == 0) return std::atol(line.c_str() + kKey.size());
  }
  return std::nullopt;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

struct Run {
  double startupMs = 0;
  long peakKb = 0;
};

std::optional<Run> MeasureOnce(const std::string& portDir) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const auto start = Clock::now();
  const pid_t pid = SpawnCorvex(portDir, pipeFds[1]);
  close(pipeFds[1]);
  std::optional<Run> run;
  if (pid != 0 && AwaitShown(pipeFds[0])) {
    const double startupMs =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(kIdle);
    if (const auto peakKb = PeakMemoryKb(pid)) run = Run{startupMs, *peakKb};
  }
  if (pid != 0) Stop(pid);
  close(pipeFds[0]);
  return run;
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = Runs(argc, argv);
  char pattern[] = "/tmp/corvex-startup-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  // No board anywhere: the port search finds nothing; the log file stays out of the caller's way.
  const std::filesystem::path portDir = dir / "ports";
  std::filesystem::create_directory(portDir);
  std::filesystem::current_path(dir);

  std::vector<double> startupMs;
  std::vector<long> peakKb;
  for (int i = 0; i < runs; ++i) {
    const auto run = MeasureOnce(portDir.string());
    if (!run) {
      std::fprintf(stderr, "run %d: corvex did not report \"shown\" with its peak memory\n", i);
      break;
    }
    startupMs.push_back(run->startupMs);
    peakKb.push_back(run->peakKb);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);

  if (startupMs.empty()) return 1;
  std::printf("start-ups without a board: %zu\n", startupMs.size());
  std::printf("median fork to window shown: %.1f ms (min %.1f, max %.1f; target: under %.0f ms)\n",
              Median(startupMs), *std::min_element(startupMs.begin(), startupMs.end()),
              *std::max_element(startupMs.begin(), startupMs.end()), kStartupTargetMs);
  std::printf(
      "median peak memory (VmHWM) after %llds idle: %.1f MB (max %.1f; target: under %.0f MB)\n",
      static_cast<long long>(kIdle.count()), Median(peakKb) / 1024.0,
      *std::max_element(peakKb.begin(), peakKb.end()) / 1024.0, kMemoryTargetMb);
  return 0;
}
