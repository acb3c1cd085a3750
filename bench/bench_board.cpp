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

BenchBoard::BenchBoard(const std::vector<std::string>& extraArgs) {
  std::string pattern = "/tmp/corvex-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  dir_ = pattern;
  std::filesystem::current_path(dir_);

  const std::string board = CORVEX_BOARD_EXECUTABLE;
  std::vector<std::string> args = {board, "--port-dir", dir_.string(), "--com", "3"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, board.c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", board.c_str());
    pid_ = -1;
    return;
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(dir_ / "COM3"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  started_ = std::filesystem::exists(dir_ / "COM3");
}

BenchBoard::~BenchBoard() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!dir_.empty()) {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir_);
  }
}

double Median(std::vector<double>& figures) {
  std::sort(figures.begin(), figures.end());
  return figures.empty() ? 0.0 : figures[figures.size() / 2];
}

int Repetitions(int argc, char** argv, int fallback) {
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
    if (!round(i)) break;
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.wallMillis.push_back(wall);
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
