// Time of one identification exchange against corvex-board: the board's answer plus the
// 100 ms of silence that ends a reply. Prints the median and the overhead above that window.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_board.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"

namespace {

using Clock = std::chrono::steady_clock;
// Every reply ends only after this silence, so the median minus it is the program's own cost per
// exchange.
constexpr double kSilenceWindowMs = 100.0;

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = corvex::bench::Repetitions(argc, argv, 30);
  std::vector<double> millis;
  {
    // The scope ends the board after the port is closed and the log marked, before the figures
    // print.
    const corvex::bench::BenchBoard board;
    if (!board.Started()) return 1;
    corvex::SetPortDirectory(board.PortDirectory().string());
    corvex::SetPortName("COM3");
    corvex::portHideFrames();
    std::string reply;
    for (int i = 0; i < repetitions; ++i) {
      const auto start = Clock::now();
      // A nonzero send result or a zero from ReadReply stops the loop; timings gathered so far are
      // still reported.
      if (corvex::SendCommand("FF", corvex::kFramedMode) != 0 || corvex::ReadReply(reply) == 0) {
        std::fprintf(stderr, "exchange %d failed\n", i);
        break;
      }
      millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The port and log close while the board's directory still exists, since the destructor
    // deletes it.
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
  }

  if (millis.empty()) return 1;
  // Median sorts millis, so front and back below are the fastest and slowest exchanges.
  const double median = corvex::bench::Median(millis);
  std::printf("FF exchanges: %zu\n", millis.size());
  std::printf("median per exchange: %.2f ms (min %.2f, max %.2f)\n", median, millis.front(),
              millis.back());
  std::printf("overhead above the %.0f ms silence window: %.2f ms (target: under 3 ms)\n",
              kSilenceWindowMs, median - kSilenceWindowMs);
  return 0;
}
