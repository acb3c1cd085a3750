// One Find tags round over all four protocols against corvex-board with the example field of
// every kind: the median time per round, and the share of it that is the program's own work
// (CPU time of this process, system calls included) rather than waiting for the board, the
// line's silence and the pause after ISO 14443A.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_board.h"
#include "chip/special_functions.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "protocols/tag_search.h"

namespace {

constexpr double kOwnWorkTargetPercent = 1.0;

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = corvex::bench::Repetitions(argc, argv, 15);
  corvex::bench::RoundTimes times;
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
    times = corvex::bench::TimeRounds(repetitions, [&](int i) {
      const std::vector<corvex::TagsFound> round = corvex::RunTagSearchRound(all);
      if (std::ranges::any_of(round,
                              [](const corvex::TagsFound& found) { return found.result != 0; })) {
        std::fprintf(stderr, "round %d failed\n", i);
        return false;
      }
      tagsFound = 0;
      for (const corvex::TagsFound& found : round) tagsFound += found.ids.size();
      return true;
    });
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
  }

  if (times.wallMillis.empty()) return 1;
  std::printf(
      "Find tags rounds over ISO 15693, 14443A, 14443B and FeliCa: %zu (tags per round: %zu)\n",
      times.wallMillis.size(), tagsFound);
  corvex::bench::PrintRoundTimes(times, "round", kOwnWorkTargetPercent);
  return 0;
}
