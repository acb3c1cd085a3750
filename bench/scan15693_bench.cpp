// The ISO 15693 tag scan against corvex-board with 32 tags in the field: the median time per
// scan, and the share of it that is the program's own work (CPU time of this process, system
// calls included) rather than waiting for the board and the line's silence.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_board.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "protocols/iso15693/search.h"

namespace {

constexpr std::size_t kMaximumUids = 32;
constexpr double kOwnWorkTargetPercent = 2.0;

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = corvex::bench::Repetitions(argc, argv, 15);
  corvex::bench::RoundTimes times;
  std::size_t uidsFound = 0;
  {
    const corvex::bench::BenchBoard board(
        {"--scenario", CORVEX_SOURCE_DIR "/examples/scenarios/benchmark-32-tags.json"});
    if (!board.Started()) return 1;
    corvex::SetPortDirectory(board.PortDirectory().string());
    corvex::SetPortName("COM3");
    corvex::portHideFrames();
    std::vector<std::string> uids;
    times = corvex::bench::TimeRounds(repetitions, [&](int i) {
      if (corvex::ScanUIDs15693(uids, kMaximumUids) != 0) {
        std::fprintf(stderr, "scan %d failed\n", i);
        return false;
      }
      uidsFound = uids.size();
      return true;
    });
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
  }

  if (times.wallMillis.empty()) return 1;
  std::printf("ISO 15693 scans of a field of 32 tags: %zu (UIDs per scan: %zu)\n",
              times.wallMillis.size(), uidsFound);
  corvex::bench::PrintRoundTimes(times, "scan", kOwnWorkTargetPercent);
  return 0;
}
