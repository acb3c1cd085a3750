// digitest: one pattern file run against the digital test board, as the Test page's "Select
// pattern" runs it, with the results beside the file.
#include "script/digitest.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "session.h"
#include "stop_signals.h"

namespace corvex::cli {
namespace {

constexpr std::array kDigitestOptions = {OptionSpec{"--timeout", "S"}, OptionSpec{"--lines", "N"}};

bool IsWholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int RunPatternFile(const std::string& path, const DigitestSettings& settings, Session& session) {
  const StopSignals signals;
  // A file that cannot be read is no test at all: said before any port is searched.
  if (const std::string problem = PatternFileProblem(path); !problem.empty()) {
    std::cerr << "corvex-cli: cannot open " << path << ": " << problem << '\n';
    return kExitUsage;
  }
  if (!session.ChoosePort()) return StopSignals::Requested() ? FinishInterrupted() : kExitUsage;
  DigitestOptions() = settings;
  SetDigitestCancelFlag(0);
  int failures = 0;
  std::ofstream output;
  const int result = RunDigitest(path, output, 0, failures);
  // A run that stopped has no count worth printing; what it leaves beside the file is its own.
  if (result == 0) std::cout << failures << " errors\n";
  for (const std::string_view suffix : {kOutFileSuffix, kSignalFileSuffix, kWaveformFileSuffix}) {
    const std::string written = path + std::string(suffix);
    if (std::filesystem::exists(written)) std::cout << written << '\n';
  }
  if (StopSignals::Requested()) return FinishInterrupted();
  if (result != 0) return kExitUsage;
  return failures == 0 ? kExitDone : kExitFailed;
}

std::variant<CommandRun, UsageError> ParseDigitest(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'digitest' takes 1 argument"};
  DigitestSettings settings;
  if (const auto timeout = arguments.Value("--timeout")) {
    if (!IsWholeNumber(*timeout) || std::stoi(*timeout) < 1) {
      return UsageError{"'--timeout' takes a whole number of seconds, 1 or more, not '" + *timeout +
                        "'"};
    }
    settings.timeoutText = *timeout;
  }
  if (const auto lines = arguments.Value("--lines")) {
    if (!IsWholeNumber(*lines)) {
      return UsageError{"'--lines' takes a whole number, not '" + *lines + "'"};
    }
    // Too many or too few lines are refused as the window refuses them, before any port.
    if (CheckDigitestLines(*lines) != 0) return UsageError{"", false};
    settings.linesText = *lines;
  }
  const std::string path = arguments.Operands().front();
  return CommandRun(
      [path, settings](Session& session) { return RunPatternFile(path, settings, session); });
}

}  // namespace

constinit const Command kDigitestCommand = {
    .name = "digitest",
    .synopsis = "digitest FILE.tpat",
    .summary = "run a Digitest pattern file against the digital test board",
    .help =
        "Runs the pattern file FILE.tpat as the Test page's \"Select pattern\" runs it: the\n"
        "patterns go to the digital test board in packets, and the results are written beside\n"
        "the file as FILE.tpat.out, FILE.tpat.sig and FILE.tpat.vcd. Prints the failure count\n"
        "(\"N errors\") and the path of each file written, one a line; a run that stopped prints\n"
        "no count.\n"
        "\n"
        "options:\n"
        "  --timeout S  seconds to wait for the board's answer to a packet (default 1)\n"
        "  --lines N    lines per packet, 1 to 64 (default 4)\n"
        "\n"
        "SIGINT or SIGTERM stops the run once the packet under way has had its answer; the\n"
        "log says so and is closed. A second signal ends the program at once.\n"
        "\n"
        "Exit status: 0 when no pattern failed (a pattern the board did not answer fails), 1\n"
        "when some did, 2 when the run stopped on an error (shown on stderr), the file cannot\n"
        "be opened or the run could not start, 3 when a signal stopped it.\n",
    .options = kDigitestOptions,
    .parse = &ParseDigitest,
};

}  // namespace corvex::cli
