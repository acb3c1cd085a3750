#include "options.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace corvex::board {
namespace {

constexpr int kMaxCom = 12;
constexpr int kMaxMs = 60000;
constexpr int kMaxCount = 1000000;

std::optional<int> ParseInt(std::string_view text, int min, int max) {
  int value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view Usage() {
  return "usage: corvex-board --port-dir DIR --com N [--trace FILE] [--scenario FILE]\n"
         "                    [--drop-every N] [--garble-every N] [--delay MS]\n"
         "                    [--split-gap MS] [--exit-after N] [--baud-pacing]\n"
         "Serves a virtual MXD5230 evaluation board on a pseudo-terminal linked as DIR/COMN\n"
         "(N from 0 to 12) until SIGINT or SIGTERM.\n"
         "  --trace FILE      write every text received to FILE, one line each\n"
         "  --scenario FILE   the board and its field of tags as JSON (default: a few\n"
         "                    ISO 15693 tags)\n"
         "  --drop-every N    do not send every Nth reply\n"
         "  --garble-every N  corrupt the characters of every Nth reply\n"
         "  --delay MS        send each reply MS milliseconds late\n"
         "  --split-gap MS    send each reply in two pieces, MS milliseconds apart\n"
         "  --exit-after N    exit after N texts received (their replies sent)\n"
         "  --baud-pacing     send no faster than a 115200 bit/s 8N1 line\n";
}

OptionsResult ParseOptions(std::span<const std::string_view> args, BoardOptions& options,
                           std::string& error) {
  struct IntOption {
    std::string_view name;
    int min;
    int max;
    int* target;
  };
  int delayMs = 0;
  int splitGapMs = -1;
  const IntOption intOptions[] = {
      {"--com", 0, kMaxCom, &options.com},
      {"--drop-every", 1, kMaxCount, &options.faults.dropEvery},
      {"--garble-every", 1, kMaxCount, &options.faults.garbleEvery},
      {"--exit-after", 1, kMaxCount, &options.exitAfter},
      {"--delay", 0, kMaxMs, &delayMs},
      {"--split-gap", 0, kMaxMs, &splitGapMs},
  };
  struct PathOption {
    std::string_view name;
    std::filesystem::path* target;
  };
  const PathOption pathOptions[] = {
      {"--port-dir", &options.portDir},
      {"--trace", &options.traceFile},
      {"--scenario", &options.scenarioFile},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") return OptionsResult::kHelp;
    if (arg == "--baud-pacing") {
      options.faults.baudPacing = true;
      continue;
    }
    const auto intOption = std::ranges::find(intOptions, arg, &IntOption::name);
    const auto pathOption = std::ranges::find(pathOptions, arg, &PathOption::name);
    if (intOption == std::end(intOptions) && pathOption == std::end(pathOptions)) {
      error = "unknown option '" + std::string(arg) + "'";
      return OptionsResult::kError;
    }
    if (i + 1 >= args.size()) {
      error = "missing value for " + std::string(arg);
      return OptionsResult::kError;
    }
    const std::string_view value = args[++i];
    if (pathOption != std::end(pathOptions)) {
      if (value.empty()) {
        error = "empty value for " + std::string(arg);
        return OptionsResult::kError;
      }
      *pathOption->target = value;
      continue;
    }
    const auto number = ParseInt(value, intOption->min, intOption->max);
    if (!number) {
      error = "bad value '" + std::string(value) + "' for " + std::string(arg) + " (" +
              std::to_string(intOption->min) + " to " + std::to_string(intOption->max) + ")";
      return OptionsResult::kError;
    }
    *intOption->target = *number;
  }
  if (options.portDir.empty() || options.com < 0) {
    error = "--port-dir and --com are required";
    return OptionsResult::kError;
  }
  options.faults.delay = std::chrono::milliseconds(delayMs);
  if (splitGapMs >= 0) options.faults.splitGap = std::chrono::milliseconds(splitGapMs);
  return OptionsResult::kServe;
}

}  // namespace corvex::board
