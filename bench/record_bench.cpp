// What recording a session costs: identification exchanges against corvex-board without and
// then with a session recording, the medians of their wall times and this process's CPU time
// per exchange (the board is another process), and the difference.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench_board.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "link/recording_link.h"
#include "log/log.h"

namespace {

using Clock = std::chrono::steady_clock;

// One entry per successful exchange in each list, at the same index in both. Each list's median is
// taken on its own, so the wall and CPU medians may come from different exchanges.
struct ExchangeTimes {
  std::vector<double> wallMillis;
  std::vector<double> cpuMillis;
};

// CPU time used by all threads of this process, in milliseconds; the board's own CPU is not
// counted. For example, tv_sec 2 and tv_nsec 500000000 give 2500.0 ms.
double ProcessCpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// `repetitions` FF exchanges on the open port; false when one failed.
bool TimeExchanges(int repetitions, ExchangeTimes& times) {
  std::string reply;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = Clock::now();
    // Both clocks start before the send, so the wall time includes waiting for the board while the
    // CPU time holds only this process's work.
    const double cpuStart = ProcessCpuMillis();
    // A nonzero SendCommand result or a zero ReadReply result counts as a failure; the reply is
    // not read when the send already failed.
    if (corvex::SendCommand("FF", corvex::kFramedMode) != 0 || corvex::ReadReply(reply) == 0) {
      std::fprintf(stderr, "exchange %d failed\n", i);
      return false;
    }
    times.cpuMillis.push_back(ProcessCpuMillis() - cpuStart);
    times.wallMillis.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = corvex::bench::Repetitions(argc, argv, 30);
  ExchangeTimes plain;
  ExchangeTimes recorded;
  {
    const corvex::bench::BenchBoard board;
    if (!board.Started()) return 1;
    corvex::SetPortDirectory(board.PortDirectory().string());
    corvex::SetPortName("COM3");
    corvex::portHideFrames();
    // The plain run comes first, before any recording exists.
    if (!TimeExchanges(repetitions, plain)) return 1;

    auto created = corvex::RecordingLink::Create("bench-session.jsonl", "record_bench");
    if (const auto* problem = std::get_if<corvex::FileProblem>(&created)) {
      std::fprintf(stderr, "%s\n", problem->Message().c_str());
      return 1;
    }
    // Once FileProblem is ruled out, the unique_ptr is the only alternative left in the variant.
    const auto recording = std::move(std::get<std::unique_ptr<corvex::RecordingLink>>(created));
    recording->Start(std::nullopt);
    const bool done = TimeExchanges(repetitions, recorded);
    // The port is closed and the marker logged even when an exchange failed, before the result is
    // checked.
    corvex::ClosePort();
    corvex::LogMessage(corvex::kLogCloseMarker);
    // The run also fails if the link is no longer recording after the exchanges.
    if (!done || !recording->Recording()) return 1;
  }

  const double plainWall = corvex::bench::Median(plain.wallMillis);
  const double recordedWall = corvex::bench::Median(recorded.wallMillis);
  const double plainCpu = corvex::bench::Median(plain.cpuMillis);
  const double recordedCpu = corvex::bench::Median(recorded.cpuMillis);
  std::printf("FF exchanges: %d without, %d with a recording\n", repetitions, repetitions);
  std::printf("median wall time per exchange: %.3f ms without, %.3f ms with (%+.3f ms)\n",
              plainWall, recordedWall, recordedWall - plainWall);
  std::printf("median CPU time of this process per exchange: %.3f ms without, %.3f ms with\n",
              plainCpu, recordedCpu);
  // The overhead is the difference of the CPU medians; the wall-time difference is printed on the
  // line above.
  std::printf("recording overhead per exchange: %.3f ms (target: under 0.5 ms)\n",
              recordedCpu - plainCpu);
  return 0;
}
