// A corvex-board for benchmarks: started on COM3 in a private directory (also made the current
// directory, for the log file), stopped and cleaned up at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace corvex::bench {

// Starts a program (args[0] a path) with its output thrown away; -1 when it cannot start.
pid_t SpawnQuietly(std::vector<std::string> args);

// SIGTERM, then waits; the exit status (128 + the signal when a signal ended it).
int StopProcess(pid_t pid);

class BenchBoard {
 public:
  // Starts the board with the extra options; Started() tells whether its ports (COM3 and any
  // other "--com N" among the options) came up.
  explicit BenchBoard(const std::vector<std::string>& extraArgs = {});
  BenchBoard(const BenchBoard&) = delete;
  BenchBoard& operator=(const BenchBoard&) = delete;
  ~BenchBoard();

  [[nodiscard]] bool Started() const { return started_; }
  [[nodiscard]] const std::filesystem::path& PortDirectory() const { return dir_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool started_ = false;
};

// The median of a set of figures (which it sorts).
double Median(std::vector<double>& figures);

// The repetitions asked for as the first argument, or the fallback; at least 1.
int Repetitions(int argc, char** argv, int fallback);

// Timed rounds against the board: each round's wall time, and the share of it that was this
// process's own CPU time (system calls included) rather than waiting for the board.
struct RoundTimes {
  std::vector<double> wallMillis;
  std::vector<double> ownSharePercent;
};

// Runs round(i) for i in [0, repetitions), timing each, until one returns false.
RoundTimes TimeRounds(int repetitions, const std::function<bool(int)>& round);

// Prints the median, min and max per round and the median own share against its target.
void PrintRoundTimes(RoundTimes& times, const char* roundName, double ownWorkTargetPercent);

}  // namespace corvex::bench
