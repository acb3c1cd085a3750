// How fast corvex-cli decode reads a large log, and in how much memory: a log of the size asked
// (100 MB unless an argument gives the megabytes) is written to a temporary file from exchanges
// as the program logs them, then decoded as the command does (the text form, written to
// /dev/null). Prints MB/s and the peak resident size before and after the decoding; the goal
// is 50 MB/s or more, and a peak that does not grow with the file.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "decode/exchange_text.h"
#include "decode/line_stream.h"
#include "decode/trace_decoder.h"

namespace {

// A test program's stretch of log: the runner's lines, frames of several protocols, replies
// over one and two lines, a time-out.
constexpr std::array<std::string_view, 24> kLogLines = {
    "... set_protocol",
    "--> 010A0003041001210000",
    "<-- [00]\r\n",
    "--> 010C00030410002101000000",
    "<-- [00]\r\n",
    "... inventory",
    "--> 010B000304140601000000",
    "<-- [][][][][][][][][78563412000007E0,5B][][][][][z,52][][]\r\n",
    "... read_single_block",
    "--> 011300030418202078563412000007E0020000",
    "<-- [00A1B2C3D4]\r\n",
    "... write_single_block",
    "--> 011700030418202178563412000007E002A1B2C3D40000",
    "<-- [00]\r\n",
    "--> 010A0003041302090000",
    "<-- [2A][08]\r\n",
    "--> 010900030412090000",
    "*** Read TIMEOUT ***",
    "--> 0109000304A0010000",
    "<-- [1122334444][04A1B29FC3D4E5F604]\r\n",
    "--> 0108000304FF0000",
    "<-- MXD5230 EVM 1.2\r\n",
    "Sample 1 has 0 errors",
    "... sample new",
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + (static_cast<double>(now.tv_nsec) / 1e9);
}

std::size_t PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss);
}

std::size_t WriteLog(const std::filesystem::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  for (std::string_view line : kLogLines) {
    chunk.append("12:34:56.789\t").append(line).append("\r\n");
  }
  std::size_t written = 0;
  while (written < bytes) {
    out << chunk;
    written += chunk.size();
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("decode_bench." + std::to_string(getpid()) + ".log");
  const std::size_t bytes = WriteLog(path, megabytes * 1000 * 1000);
  const std::size_t residentBefore = PeakResidentKiB();

  std::FILE* sink = std::fopen("/dev/null", "w");
  std::size_t exchanges = 0;
  std::size_t printed = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  {
    std::ifstream in(path, std::ios::binary);
    corvex::decode::TraceDecoder decoder(
        std::nullopt,
        [&](corvex::decode::DecodedExchange&& exchange) {
          const std::string text = corvex::decode::ExchangeText(exchange);
          std::fwrite(text.data(), 1, text.size(), sink);
          printed += text.size();
          ++exchanges;
        },
        [](int, std::string_view) {});
    corvex::decode::ForEachLine(
        in, [&](std::string_view line) { decoder.FeedLine(line); }, [](int) {});
    decoder.Finish();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = CpuSeconds() - cpuStart;
  std::fclose(sink);
  std::filesystem::remove(path);

  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("decoded %.1f MB (%zu exchanges, %.1f MB of text) in %.2f s: %.1f MB/s\n", mb,
              exchanges, static_cast<double>(printed) / 1e6, seconds, mb / seconds);
  // On a busy machine the wall time says more about the others than about the decoder.
  std::printf("CPU time %.2f s: %.1f MB/s\n", cpuSeconds, mb / cpuSeconds);
  std::printf("peak resident size: %zu KiB before decoding, %zu KiB after\n", residentBefore,
              PeakResidentKiB());
  return 0;
}
