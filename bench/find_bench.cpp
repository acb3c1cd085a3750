// One Find tags round over all four protocols against corvex-board with the example field of
// every kind: the median time per round, and the share of it that is the program's own work
// (CPU time of this process, system calls included) rather than waiting for the board, the
// line's silence and the pause after ISO 14443A.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_board.h"
#include "chip/special_functions.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "protocols/tag_search.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kOwnWorkTargetPercent = 1.0;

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
  std::size_t tagsFound = 0;
  {
    const corvex::bench::BenchBoard board(
        {"--scenario", CORVEX_SOURCE_DIR "/examples/scenarios/find-tags.json"});
    if (!board.Started()) return 1;
    corvex::SetPortDirectory(board.PortDirectory().string());
    corvex::SetPortName("COM3");
    // As the page runs it: the pane suspended, the switches left alone.
    corvex::SuspendLogPane();
    corvex::SetTagSearchRunningFlag(1);
    corvex::SearchSelection all;
    all.set();
    for (int i = 0; i < repetitions; ++i) {
      const double cpuStart = CpuMillis();
      const auto start = Clock::now();
      const std::vector<corvex::TagsFound> round = corvex::RunTagSearchRound(all);
      const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (std::ranges::any_of(round,
                              [](const corvex::TagsFound& found) { return found.result != 0; })) {
        std::fprintf(stderr, "round %d failed\n", i);
        break;
      }
      wallMillis.push_back(wall);
      ownShares.push_back(100.0 * (CpuMillis() - cpuStart) / wall);
      tagsFound = 0;
      for (const corvex::TagsFound& found : round) tagsFound += found.ids.size();
    }
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
  }

  if (wallMillis.empty()) return 1;
  const double median = corvex::bench::Median(wallMillis);
  std::printf(
      "Find tags rounds over ISO 15693, 14443A, 14443B and FeliCa: %zu (tags per round: %zu)\n",
      wallMillis.size(), tagsFound);
  std::printf("median per round: %.1f ms (min %.1f, max %.1f)\n", median, wallMillis.front(),
              wallMillis.back());
  std::printf("program's own work: %.2f %% of the round (median; target: under %.0f %%)\n",
              corvex::bench::Median(ownShares), kOwnWorkTargetPercent);
  return 0;
}
