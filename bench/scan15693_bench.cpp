// The ISO 15693 tag scan against corvex-board with 32 tags in the field: the median time per
// scan, and the share of it that is the program's own work (CPU time of this process, system
// calls included) rather than waiting for the board and the line's silence.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_board.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "protocols/iso15693/replies.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaximumUids = 32;
constexpr double kOwnWorkTargetPercent = 2.0;

double CpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int Repetitions(int argc, char** argv) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : 15; }

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = Repetitions(argc, argv);
  std::vector<double> wallMillis;
  std::vector<double> ownShares;
  std::size_t uidsFound = 0;
  {
    const corvex::bench::BenchBoard board(
        {"--scenario", CORVEX_SOURCE_DIR "/examples/scenarios/benchmark-32-tags.json"});
    if (!board.Started()) return 1;
    corvex::SetPortDirectory(board.PortDirectory().string());
    corvex::SetPortName("COM3");
    corvex::portHideFrames();
    std::vector<std::string> uids;
    for (int i = 0; i < repetitions; ++i) {
      const double cpuStart = CpuMillis();
      const auto start = Clock::now();
      if (corvex::ScanUIDs15693(uids, kMaximumUids) != 0) {
        std::fprintf(stderr, "scan %d failed\n", i);
        break;
      }
      const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      wallMillis.push_back(wall);
      ownShares.push_back(100.0 * (CpuMillis() - cpuStart) / wall);
      uidsFound = uids.size();
    }
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
  }

  if (wallMillis.empty()) return 1;
  const double median = corvex::bench::Median(wallMillis);
  std::printf("ISO 15693 scans of a field of 32 tags: %zu (UIDs per scan: %zu)\n",
              wallMillis.size(), uidsFound);
  std::printf("median per scan: %.1f ms (min %.1f, max %.1f)\n", median, wallMillis.front(),
              wallMillis.back());
  std::printf("program's own work: %.2f %% of the scan (median; target: under %.0f %%)\n",
              corvex::bench::Median(ownShares), kOwnWorkTargetPercent);
  return 0;
}
