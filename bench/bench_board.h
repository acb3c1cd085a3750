// A corvex-board for benchmarks: started on COM3 in a private directory (also made the current
// directory, for the log file), stopped and cleaned up at the end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvex::bench {

class BenchBoard {
 public:
  // Starts the board with the extra options; Started() tells whether its port came up.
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

}  // namespace corvex::bench
