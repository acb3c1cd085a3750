// Time of one identification exchange against corvex-board: the board's answer plus the
// 100 ms of silence that ends a reply. Prints the median and the overhead above that window.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSilenceWindowMs = 100.0;

int Repetitions(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 30; }

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = Repetitions(argc, argv);
  char pattern[] = "/tmp/corvex-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  std::filesystem::current_path(dir);

  const std::string board = CORVEX_BOARD_EXECUTABLE;
  const std::string portDir = dir.string();
  std::vector<std::string> args = {board, "--port-dir", portDir, "--com", "3"};
  std::vector<char*> argvBoard;
  for (auto& arg : args) argvBoard.push_back(arg.data());
  argvBoard.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, board.c_str(), &quiet, nullptr, argvBoard.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", board.c_str());
    return 1;
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(dir / "COM3"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  corvex::SetPortDirectory(portDir);
  corvex::SetPortName("COM3");
  corvex::portHideFrames();
  std::vector<double> millis;
  std::string reply;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = Clock::now();
    if (corvex::SendCommand("FF", corvex::kFramedMode) != 0 || corvex::ReadReply(reply) == 0) {
      std::fprintf(stderr, "exchange %d failed\n", i);
      break;
    }
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  corvex::ClosePort();
  corvex::LogMessage(corvex::kLogCloseMarker);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);

  if (millis.empty()) return 1;
  std::sort(millis.begin(), millis.end());
  const double median = millis[millis.size() / 2];
  std::printf("FF exchanges: %zu\n", millis.size());
  std::printf("median per exchange: %.2f ms (min %.2f, max %.2f)\n", median, millis.front(),
              millis.back());
  std::printf("overhead above the %.0f ms silence window: %.2f ms (target: under 3 ms)\n",
              kSilenceWindowMs, median - kSilenceWindowMs);
  return 0;
}
