#include "bench_board.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

}  // namespace corvex::bench
