// digitest: one pattern file run against the digital test board, as the Test page's "Select
// pattern" runs it, with the results beside the file.
#include "digitest/digitest.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "json_output.h"
#include "session.h"
#include "stop_signals.h"

namespace corvex::cli {
namespace {

constexpr std::array kDigitestOptions = {
    OptionSpec{.name = "--timeout",
               .valueName = "S",
               .description = "seconds to wait for the board's answer to a packet (default 1)"},
    OptionSpec{.name = "--lines",
               .valueName = "N",
               .description = "lines per packet, 1 to 64 (default 4)"},
    kJsonOption,
};

struct DigitestRequest {
  std::string path;
  DigitestSettings settings;
  bool json = false;
};

bool IsWholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The count ("N errors", none for a run that stopped) and the files written, one a line; with
// `json`, one object that says the exit status too.
void PrintOutcome(const DigitestRequest& request, std::optional<int> failures,
                  const std::vector<std::string>& written, int status) {
  if (request.json) {
    PrintJson({{"pattern", request.path},
               {"errors", failures ? JsonObject(*failures) : nullptr},
               {"files", written},
               {"status", status}});
    return;
  }
  if (failures) std::cout << *failures << " errors\n";
  for (const std::string& file : written) std::cout << file << '\n';
}

int RunPatternFile(const DigitestRequest& request, Session& session) {
  const std::string& path = request.path;
  const StopSignals signals;
  // A file that cannot be read is no test at all: said before any port is searched.
  if (const std::string problem = PatternFileProblem(path); !problem.empty()) {
    std::cerr << "corvex-cli: cannot open " << path << ": " << problem << '\n';
    return kExitUsage;
  }
  if (!session.ChoosePort()) return StopSignals::Requested() ? FinishInterrupted() : kExitUsage;
  DigitestOptions() = request.settings;
  SetDigitestCancelFlag(0);
  int failures = 0;
  std::ofstream output;
  const int result = RunDigitest(path, output, 0, failures);
  std::vector<std::string> written;
  for (const std::string_view suffix : {kOutFileSuffix, kSignalFileSuffix, kWaveformFileSuffix}) {
    std::string file = path + std::string(suffix);
    if (std::filesystem::exists(file)) written.push_back(std::move(file));
  }
  const bool interrupted = StopSignals::Requested();
  const int status = interrupted     ? kExitStopped
                     : result != 0   ? kExitUsage
                     : failures == 0 ? kExitDone
                                     : kExitFailed;
  // A run that stopped has no count worth printing; what it leaves beside the file is its own.
  PrintOutcome(request, result == 0 ? std::optional(failures) : std::nullopt, written, status);
  return interrupted ? FinishInterrupted() : status;
}

std::variant<CommandRun, UsageError> ParseDigitest(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'digitest' takes 1 argument"};
  DigitestRequest request;
  DigitestSettings& settings = request.settings;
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
  request.path = arguments.Operands().front();
  request.json = arguments.Has(kJsonOption.name);
  return CommandRun([request](Session& session) { return RunPatternFile(request, session); });
}

}  // namespace

constinit const Command kDigitestCommand = {
    .name = "digitest",
    .operands = "FILE.tpat",
    .summary = "run a Digitest pattern file against the digital test board",
    .help =
        "Runs the pattern file FILE.tpat as the Test page's \"Select pattern\" runs it: the\n"
        "patterns go to the digital test board in packets, and the results are written beside\n"
        "the file as FILE.tpat.out, FILE.tpat.sig and FILE.tpat.vcd. Prints the failure count\n"
        "(\"N errors\") and the path of each file written, one a line; a run that stopped prints\n"
        "no count. With --json, one object instead: {\"pattern\": \"FILE.tpat\", \"errors\": N\n"
        "(null for a run that stopped), \"files\": [the files written], \"status\": the exit\n"
        "status}.\n",
    .options = kDigitestOptions,
    .notes =
        "SIGINT or SIGTERM stops the run once the packet under way has had its answer; the\n"
        "log says so and is closed. A second signal ends the program at once.\n"
        "\n"
        "Exit status: 0 when no pattern failed (a pattern the board did not answer fails), 1\n"
        "when some did, 2 when the run stopped on an error (shown on stderr), the file cannot\n"
        "be opened or the run could not start, 3 when a signal stopped it.\n",
    .parse = &ParseDigitest,
};

}  // namespace corvex::cli
