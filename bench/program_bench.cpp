// The test-program runner's speed with the log file on, the load time of the largest program
// the loader accepts, and the memory a load of files far larger than any program takes. No
// board: the programs exchange nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_board.h"
#include "log/log.h"
#include "program/program_loader.h"
#include "runner/program_runner.h"
#include "script/program_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRunnerLines = 2000;

// Checks of every kind and "math" lines, all against the empty reply of a program that sends
// nothing: each check fails and logs its message, each "math" finds no data and says so.
std::string ChecksAndMath() {
  const char* const kinds[] = {"? 12 34",     "?? 56 78",    "?- - 9A",       "? 0F & 04",
                               "math ! & 0F", "math ! | 80", "? * *",         "? %4",
                               "?? AB",       "? 01 02 03",  "math ! & F0F0", "?- 11 22 33"};
  std::string program = "quiet\n";
  for (int line = 1; line < kRunnerLines; ++line) {
    program += kinds[line % std::size(kinds)];
    program += '\n';
  }
  return program;
}

// 2048 lines of 1022 characters, the most the loader stores; a blank every hundred characters
// keeps each word within what the run takes.
std::string LargestProgram() {
  std::string title = "title ";
  while (title.size() < corvex::kMaxProgramLineLength) {
    title += title.size() % 100 == 0 ? ' ' : 't';
  }
  std::string program;
  for (std::size_t line = 0; line < corvex::kMaxProgramLines; ++line) program += title + '\n';
  return program;
}

void Write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

constexpr std::size_t kLargeFileBytes = std::size_t{100} << 20;

// kLargeFileBytes of `line` over and over.
void WriteLargeFile(const fs::path& path, const std::string& line) {
  std::string block;
  while (block.size() < (std::size_t{1} << 20)) block += line;
  std::ofstream file(path, std::ios::binary);
  for (std::size_t written = 0; written < kLargeFileBytes; written += block.size()) file << block;
}

// The most memory this process has held at once so far, in kilobytes.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// How much the peak grew while `path` loaded: what the load held beyond everything before it.
long LoadPeakGrowthKilobytes(const fs::path& path) {
  const long before = PeakKilobytes();
  corvex::LoadTestProgram(path.string());
  return PeakKilobytes() - before;
}

// Wall-clock time, and the processor time of this process: on a shared machine the second
// shows what the work itself costs.
struct Span {
  Clock::time_point wall = Clock::now();
  std::clock_t processor = std::clock();

  [[nodiscard]] double WallMs() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
  }
  [[nodiscard]] double ProcessorMs() const {
    return 1000.0 * static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = corvex::bench::Repetitions(argc, argv, 10);
  const fs::path dir =
      fs::temp_directory_path() / ("corvex-program-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);

  Write("checks.tp", ChecksAndMath());
  if (!corvex::LoadTestProgram("checks.tp").kept) return 1;
  std::vector<double> linesPerSecond;
  std::vector<double> linesPerProcessorSecond;
  for (int run = 0; run < repetitions; ++run) {
    const Span span;
    corvex::RunTestProgram({});
    linesPerSecond.push_back(kRunnerLines / (span.WallMs() / 1000.0));
    linesPerProcessorSecond.push_back(kRunnerLines / (span.ProcessorMs() / 1000.0));
  }
  const auto logSize = fs::file_size(corvex::kLogFileName);
  corvex::LogMessage(corvex::kLogCloseMarker);

  Write("largest.tp", LargestProgram());
  std::vector<double> loadMs;
  std::vector<double> loadProcessorMs;
  for (int load = 0; load < repetitions; ++load) {
    const Span span;
    if (!corvex::LoadTestProgram("largest.tp").kept) return 1;
    loadMs.push_back(span.WallMs());
    loadProcessorMs.push_back(span.ProcessorMs());
  }

  // Blank lines are a legal empty program however many there are; commands are refused at the
  // first line beyond what the loader stores.
  WriteLargeFile("blank.tp", "\n");
  const long blankGrowth = LoadPeakGrowthKilobytes("blank.tp");
  fs::remove("blank.tp");
  WriteLargeFile("sends.tp", "send FF\n");
  const long sendsGrowth = LoadPeakGrowthKilobytes("sends.tp");

  fs::current_path(previous);
  fs::remove_all(dir);

  std::printf("runner: %d lines of checks and math, %d runs, log file on (%ju bytes)\n",
              kRunnerLines, repetitions, static_cast<std::uintmax_t>(logSize));
  std::printf("median: %.0f lines/s, %.0f per second of processor time (target: 50000 or more)\n",
              corvex::bench::Median(linesPerSecond),
              corvex::bench::Median(linesPerProcessorSecond));
  std::printf(
      "load of the largest program (%zu lines of %zu characters): median %.2f ms, %.2f ms "
      "of processor time (target: under 50 ms)\n",
      corvex::kMaxProgramLines, corvex::kMaxProgramLineLength, corvex::bench::Median(loadMs),
      corvex::bench::Median(loadProcessorMs));
  std::printf(
      "load of %zu MB of blank lines: peak memory grew by %ld kB; of %zu MB of 'send FF' lines: "
      "by %ld kB (target: under 16384 kB each, whatever the file's size)\n",
      kLargeFileBytes >> 20, blankGrowth, kLargeFileBytes >> 20, sendsGrowth);
  return 0;
}
