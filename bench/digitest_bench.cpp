// Digitest against corvex-board's digital test board: patterns a second with the board as fast
// as it goes and with its line paced at 115200 bit/s, at 64 and at 4 lines a packet (as a share
// of what the line allows for this packet layout), and the peak memory of this process (the
// run's tables) up to a million patterns. Figures are printed, never asserted.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_board.h"
#include "digitest/digitest.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSignals = 40;  // 20 inputs, 20 outputs: ten hexadecimal digits a pattern
constexpr int kInputs = kSignals / 2;
constexpr int kLinesPerPacket = 64;
constexpr int kFewLinesPerPacket = 4;
constexpr double kLineCharsPerSecond = 115200.0 / 10;  // 8N1: ten bits a character
constexpr double kPatternChars = 11;                   // ':' and ten digits

std::string Name(int signal) { return "S" + std::to_string(signal); }

// Outputs copy or invert the input twenty places before them; the board asks for the signals in
// the reverse of the file's order, so every pattern is reordered both ways.
std::string Scenario() {
  std::string signals;
  std::string outputs;
  for (int s = kSignals - 1; s >= 0; --s) {
    signals += (s == kSignals - 1 ? "\"" : ", \"") + Name(s) + "\"";
  }
  for (int s = kInputs; s < kSignals; ++s) {
    outputs += (s == kInputs ? "\"" : ", \"") + Name(s) + "\": {\"" +
               (s % 2 == 0 ? "copy" : "not") + "\": \"" + Name(s - kInputs) + "\"}";
  }
  return "{\"digitest\": {\"signals\": [" + signals + "], \"outputs\": {" + outputs + "}}}\n";
}

void WritePatterns(const fs::path& path, int patterns) {
  std::ofstream file(path, std::ios::binary);
  file << "#>> Timestep: 10\n:";
  for (int s = 0; s < kSignals; ++s) file << (s == 0 ? "" : ",") << Name(s);
  file << "\n.FFFFFFFFFF\n";
  std::mt19937_64 random(5230);
  char hex[16];
  for (int p = 0; p < patterns; ++p) {
    const std::uint64_t inputs = random() & ((1ULL << kInputs) - 1);
    std::uint64_t outputs = 0;
    for (int s = kInputs; s < kSignals; ++s) {
      const bool in = ((inputs >> (s - kInputs)) & 1U) != 0;
      if (in == (s % 2 == 0)) outputs |= 1ULL << (s - kInputs);
    }
    // Signal 0 is the most significant binary digit: reverse each half into its place.
    std::uint64_t bits = 0;
    for (int s = 0; s < kSignals; ++s) {
      const bool on =
          s < kInputs ? ((inputs >> s) & 1U) != 0 : ((outputs >> (s - kInputs)) & 1U) != 0;
      if (on) bits |= 1ULL << (kSignals - 1 - s);
    }
    std::snprintf(hex, sizeof hex, "%010llX\n", static_cast<unsigned long long>(bits));
    file << hex;
  }
  file << "$\n";
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Figures {
  double patternsPerSecond = 0;
  int failures = 0;
  int result = -1;
};

Figures Run(const fs::path& scenario, const fs::path& work, int patterns, bool paced,
            int linesPerPacket) {
  std::vector<std::string> options = {"--scenario", scenario.string()};
  if (paced) options.emplace_back("--baud-pacing");
  const corvex::bench::BenchBoard board(options);
  Figures figures;
  if (!board.Started()) {
    std::puts("  corvex-board did not start");
    return figures;
  }
  corvex::SetPortDirectory(board.PortDirectory().string());
  corvex::SetPortName("COM3");
  const fs::path file = work / ("patterns-" + std::to_string(patterns) + ".tpat");
  WritePatterns(file, patterns);
  corvex::DigitestOptions().linesText = std::to_string(linesPerPacket);
  const auto start = Clock::now();
  std::ofstream output;
  figures.result = corvex::RunDigitest(file.string(), output, 0, figures.failures);
  const std::chrono::duration<double> seconds = Clock::now() - start;
  figures.patternsPerSecond = patterns / seconds.count();
  // The next run's board is another; its port opens afresh.
  corvex::ResetLink();
  corvex::ResetLog();
  fs::remove(file);
  for (const char* suffix : {".out", ".sig", ".vcd"}) fs::remove(file.string() + suffix);
  return figures;
}

void Print(const char* what, int patterns, const Figures& figures) {
  std::printf("%s: %d patterns, result %d, %d failures: %.0f patterns/s; peak memory %.1f MB\n",
              what, patterns, figures.result, figures.failures, figures.patternsPerSecond,
              PeakMegabytes());
}

}  // namespace

int main(int argc, char** argv) {
  const int unpaced = argc > 1 ? std::atoi(argv[1]) : 100'000;
  const int paced = argc > 2 ? std::atoi(argv[2]) : 10'000;
  const int large = argc > 3 ? std::atoi(argv[3]) : 1'000'000;
  char folder[] = "/tmp/corvex-digitest-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const fs::path work = folder;
  const fs::path scenario = work / "board.json";
  std::ofstream(scenario) << Scenario();

  std::printf("Digitest, %d signals, %d lines a packet unless said\n", kSignals, kLinesPerPacket);
  const Figures fast = Run(scenario, work, unpaced, false, kLinesPerPacket);
  Print("unpaced", unpaced, fast);
  std::printf("  target: 50000 patterns/s or more\n");

  for (const int lines : {kLinesPerPacket, kFewLinesPerPacket}) {
    const Figures slow = Run(scenario, work, paced, true, lines);
    const std::string what = "--baud-pacing, " + std::to_string(lines) + " lines a packet";
    Print(what.c_str(), paced, slow);
    // A packet is its lines and a ';', and its answer is as long. Each answer must wait for its
    // packet, and the board answers each line once the line is whole: the least a packet can
    // cost is the packet's way in plus the answer to its last line (and the ';') on the way
    // back. The answer alone is the share of the line's one-way capacity.
    const double packetChars = lines * kPatternChars + 1;
    const double allowed = kLineCharsPerSecond * lines / (packetChars + kPatternChars + 1);
    const double oneWay = kLineCharsPerSecond * lines / packetChars;
    std::printf(
        "  115200 bit/s allows %.0f patterns/s: %.1f %% of it (target 90 %%); %.1f %% of "
        "the line's one-way %.0f\n",
        allowed, 100.0 * slow.patternsPerSecond / allowed, 100.0 * slow.patternsPerSecond / oneWay,
        oneWay);
  }

  if (large > 0) {
    const Figures big = Run(scenario, work, large, false, kLinesPerPacket);
    Print("memory", large, big);
    std::printf("  target: well under 1024 MB\n");
  }
  fs::remove_all(work);
  return 0;
}
