/*
 * Starts the corvex-board executable in a fresh temporary directory, which also becomes the
 * current directory, waits until its port links exist, and on destruction stops it and deletes the
 * directory. SpawnQuietly and StopProcess are the process pair the class uses. TimeRounds collects
 * each round's wall time and own CPU share, and PrintRoundTimes reduces them through Median, which
 * sorts in place.
 */
#include "bench_board.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace corvex::bench {

pid_t SpawnQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The vector is taken by value, so its strings are mutable for data() and live until posix_spawn
  // returns.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Only stdout goes to /dev/null; stderr still reaches the terminal.
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, args.front().c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", args.front().c_str());
    return -1;
  }
  return pid;
}

int StopProcess(pid_t pid) {
  int status = 0;
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  // A child ended by SIGTERM (15) reports 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

BenchBoard::BenchBoard(const std::vector<std::string>& extraArgs) {
  std::string pattern = "/tmp/corvex-bench-XXXXXX";
  // mkdtemp fills in the XXXXXX in place; on failure dir_ stays empty, so the destructor removes
  // nothing and Started() is false.
  if (mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  std::filesystem::current_path(dir_);

  std::vector<std::string> args = {CORVEX_BOARD_EXECUTABLE, "--port-dir", dir_.string(), "--com",
                                   "3"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = SpawnQuietly(args);
  if (pid_ < 0) return;
  // Every port the board serves: COM3 and any other "--com N".
  std::vector<std::filesystem::path> links = {dir_ / "COM3"};
  // Stopping one short of the end ignores a trailing "--com" with no number after it.
  for (std::size_t i = 0; i + 1 < extraArgs.size(); ++i) {
    if (extraArgs[i] == "--com") links.push_back(dir_ / ("COM" + extraArgs[i + 1]));
  }
  const auto allUp = [&] {
    return std::ranges::all_of(links,
                               [](const auto& link) { return std::filesystem::exists(link); });
  };
  // At most 100 polls of 20 ms, about two seconds, before giving up.
  for (int i = 0; i < 100 && !allUp(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  started_ = allUp();
}

BenchBoard::~BenchBoard() {
  if (pid_ > 0) StopProcess(pid_);
  if (!dir_.empty()) {
    // Leaves the directory before deleting it, since it is the current directory.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }
}

double Median(std::vector<double>& figures) {
  std::sort(figures.begin(), figures.end());
  // For an even count this takes the upper middle: four figures give index 2, the third smallest.
  return figures.empty() ? 0.0 : figures[figures.size() / 2];
}

int Repetitions(int argc, char** argv, int fallback) {
  // A non-numeric argument gives atoi's 0, raised to 1.
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

namespace {

double CpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

RoundTimes TimeRounds(int repetitions, const std::function<bool(int)>& round) {
  using Clock = std::chrono::steady_clock;
  RoundTimes times;
  for (int i = 0; i < repetitions; ++i) {
    const double cpuStart = CpuMillis();
    const auto start = Clock::now();
    // A round that returns false is not recorded.
    if (!round(i)) break;
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.wallMillis.push_back(wall);
    // For example, 2 ms of CPU in a 200 ms round gives 1 %.
    times.ownSharePercent.push_back(100.0 * (CpuMillis() - cpuStart) / wall);
  }
  return times;
}

void PrintRoundTimes(RoundTimes& times, const char* roundName, double ownWorkTargetPercent) {
  const double median = Median(times.wallMillis);
  std::printf("median per %s: %.1f ms (min %.1f, max %.1f)\n", roundName, median,
              times.wallMillis.front(), times.wallMillis.back());
  std::printf("program's own work: %.2f %% of the %s (median; target: under %.0f %%)\n",
              Median(times.ownSharePercent), roundName, ownWorkTargetPercent);
}

}  // namespace corvex::bench
