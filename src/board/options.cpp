/*
 * Turns the command-line words into one PortOptions per board. ParseOptions reads the arguments
 * once and writes each option into the Given that current() names. That is the shared defaults
 * until the first --com, then the newest board, which starts as a copy of the defaults. Integer
 * and path options are looked up by name in two tables whose entries return a reference to the
 * field they set. After the last word, Settled turns each Given's milliseconds into durations,
 * baud pacing is stamped on every board, and CheckBoards rejects combinations that only the whole
 * line reveals.
 */
#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>

namespace corvex::board {
namespace {

constexpr int kMaxCom = 12;
constexpr int kMaxMs = 60000;
constexpr int kMaxCount = 1000000;

// Accepts only a whole decimal number within [min, max]. Inputs such as "12x", "", "+3", " 5" or a
// value that overflows int all give nullopt, because from_chars must consume every character and
// reports out-of-range values as a failure.
std::optional<int> ParseInt(std::string_view text, int min, int max) {
  int value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// One board's options as given; times are settled once the whole line has been read, since
// some depend on others.
struct Given {
  PortOptions port;
  int delayMs = 0;
  // Optional so that an explicit 0 stays distinct from "not given": Settled sets the split gap and
  // the ack lateness only when a value was given.
  std::optional<int> splitGapMs;
  std::optional<int> ackDelayMs;
};

struct IntOption {
  std::string_view name;
  int min;
  int max;
  // Returns the Given field that the option writes, so that one parsing path serves every table
  // entry.
  int& (*target)(Given&);
};

// The two optional fields are reached through emplace, which keeps a value already present and
// otherwise starts it at 0, before the parsed number is assigned through the returned reference.
constexpr auto kIntOptions = std::to_array<IntOption>({
    {"--drop-every", 1, kMaxCount, [](Given& g) -> int& { return g.port.faults.dropEvery; }},
    {"--garble-every", 1, kMaxCount, [](Given& g) -> int& { return g.port.faults.garbleEvery; }},
    {"--exit-after", 1, kMaxCount, [](Given& g) -> int& { return g.port.exitAfter; }},
    {"--delay", 0, kMaxMs, [](Given& g) -> int& { return g.delayMs; }},
    {"--split-gap", 0, kMaxMs,
     [](Given& g) -> int& { return g.splitGapMs.emplace(g.splitGapMs.value_or(0)); }},
    {"--drop-ack-every", 1, kMaxCount,
     [](Given& g) -> int& { return g.port.faults.acks.dropEvery; }},
    {"--late-ack-every", 1, kMaxCount,
     [](Given& g) -> int& { return g.port.faults.acks.lateEvery; }},
    {"--ack-delay", 0, kMaxMs,
     [](Given& g) -> int& { return g.ackDelayMs.emplace(g.ackDelayMs.value_or(0)); }},
});

struct PathOption {
  std::string_view name;
  std::filesystem::path& (*target)(Given&);
};

// Path options write into PortOptions directly; given twice for the same board, the later value
// wins.
constexpr auto kPathOptions = std::to_array<PathOption>({
    {"--trace", [](Given& g) -> std::filesystem::path& { return g.port.traceFile; }},
    {"--scenario", [](Given& g) -> std::filesystem::path& { return g.port.scenarioFile; }},
    {"--replay", [](Given& g) -> std::filesystem::path& { return g.port.replayFile; }},
});

PortOptions Settled(const Given& given) {
  PortOptions port = given.port;
  // The delay is always set, so a board without --delay has a zero delay.
  port.faults.delay = std::chrono::milliseconds(given.delayMs);
  if (given.splitGapMs) port.faults.splitGap = std::chrono::milliseconds(*given.splitGapMs);
  // With --ack-delay 200 and --late-ack-every 5, lateBy becomes 200 ms and only every fifth
  // acknowledgement is late.
  if (given.ackDelayMs) {
    port.faults.acks.lateBy = std::chrono::milliseconds(*given.ackDelayMs);
    // A delay without a count makes every acknowledgement late.
    if (port.faults.acks.lateEvery == 0) port.faults.acks.lateEvery = 1;
  }
  return port;
}

// What only the whole line shows: a COM given twice, two boards writing one trace file.
bool CheckBoards(const BoardOptions& options, bool sharedTrace, std::string& error) {
  // ParseOptions already added a board for a replay without --com, so this fails only when the
  // line had neither --com nor --replay, or lacked --port-dir.
  if (options.portDir.empty() || options.boards.empty()) {
    error = "--port-dir and --com (or --replay) are required";
    return false;
  }
  // Each board copies a --trace given before the first --com from the defaults, so the clash
  // exists only when there are two or more boards.
  if (sharedTrace && options.boards.size() > 1) {
    error =
        "--trace before the first --com would have every board write one file; give each "
        "board its own after its --com";
    return false;
  }
  std::set<int> coms;
  for (const PortOptions& port : options.boards) {
    // This runs in its own pass before the duplicate checks, so a --replay-match without --replay
    // is reported first.
    if (port.replayByContent && port.replayFile.empty()) {
      error = "--replay-match needs --replay FILE";
      return false;
    }
  }
  std::set<std::filesystem::path> traces;
  for (const PortOptions& port : options.boards) {
    // insert's second member is false when the value is already in the set. A replay board without
    // --com carries com -1 and is checked like any other number.
    if (!coms.insert(port.com).second) {
      error = "COM" + std::to_string(port.com) + " given twice";
      return false;
    }
    // Boards without a trace all share the empty path, so they are skipped rather than counted as
    // duplicates.
    if (!port.traceFile.empty() && !traces.insert(port.traceFile).second) {
      error = "two boards would write the trace file " + port.traceFile.string();
      return false;
    }
  }
  return true;
}

}  // namespace

// The text restates limits held in code above, such as COM 0 to 12, so a change to either needs
// the other changed too.
std::string_view Usage() {
  return "usage: corvex-board --port-dir DIR --com N [board options] [--com N [board options]]...\n"
         "       corvex-board --port-dir DIR --replay FILE [--replay-match] [board options]\n"
         "Serves virtual MXD5230 evaluation boards, each on a pseudo-terminal linked as DIR/COMN\n"
         "(N from 0 to 12), until SIGINT or SIGTERM. The boards of one process share one radio\n"
         "field: one set up as NFC initiator finds one set up as NFC target at the same bit\n"
         "rate and mode, and exchanges data with it. Board options after a --com are that\n"
         "board's; given before the first --com they apply to every board.\n"
         "  --trace FILE         write every text received to FILE, one line each (one file\n"
         "                       per board)\n"
         "  --scenario FILE      the board and its field of tags as JSON (default: a few tags\n"
         "                       of each protocol)\n"
         "  --drop-every N       do not send every Nth reply\n"
         "  --garble-every N     corrupt the characters of every Nth reply\n"
         "  --delay MS           send each reply MS milliseconds late\n"
         "  --split-gap MS       send each reply in two pieces, MS milliseconds apart\n"
         "  --replay FILE        answer from a session recording instead: each text the\n"
         "                       host writes must be the next recorded write, and gets the\n"
         "                       reads recorded after it at their recorded pace ('*' in a\n"
         "                       write matches any character). A text that differs ends the\n"
         "                       board at once with status 1. Without --com, the board takes\n"
         "                       the COM the recording opened. It exits once every event is\n"
         "                       replayed and the host has closed the port, with status 0\n"
         "                       only if every recorded write came and matched\n"
         "  --replay-match       with --replay: answer each text by the first recorded write\n"
         "                       equal to it that has not been answered yet (else the first\n"
         "                       equal to it), not by order, for polling loops\n"
         "  --exit-after N       exit after N texts received (their replies sent); the\n"
         "                       first board to get there ends the process\n"
         "  --baud-pacing        run the lines at 115200 bit/s 8N1 both ways: replies leave\n"
         "                       and the host's characters are taken no faster (every\n"
         "                       board, wherever given)\n"
         "  --drop-ack-every N   NFC: lose every Nth acknowledgement of a data exchange\n"
         "  --late-ack-every N   NFC: deliver every Nth acknowledgement late (--ack-delay)\n"
         "  --ack-delay MS       NFC: how late a late acknowledgement comes (default 150);\n"
         "                       without --late-ack-every, every acknowledgement is late\n";
}

std::optional<int> ComNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "COM";
  // Only the exact prefix counts: "COM07" gives 7, while "com3" and "COM13" give nullopt.
  if (!name.starts_with(kPrefix)) return std::nullopt;
  return ParseInt(name.substr(kPrefix.size()), 0, kMaxCom);
}

OptionsResult ParseOptions(std::span<const std::string_view> args, BoardOptions& options,
                           std::string& error) {
  // Collects options given before the first --com; each --com takes a copy of it as it stands at
  // that point.
  Given defaults;
  std::vector<Given> boards;
  bool sharedTrace = false;
  bool baudPacing = false;
  // Once any --com has been read, every later option belongs to the last board, never to the
  // defaults.
  const auto current = [&]() -> Given& { return boards.empty() ? defaults : boards.back(); };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Parsing stops here, so words after --help are not checked at all.
    if (arg == "--help" || arg == "-h") return OptionsResult::kHelp;
    // Both ends of a link run at the line's speed: pacing is every board's, wherever given.
    if (arg == "--baud-pacing") {
      baudPacing = true;
      continue;
    }
    // A flag with no value, set on whichever Given is current.
    if (arg == "--replay-match") {
      current().port.replayByContent = true;
      continue;
    }
    const bool isCom = arg == "--com";
    const bool isPortDir = arg == "--port-dir";
    const auto intOption = std::ranges::find(kIntOptions, arg, &IntOption::name);
    const auto pathOption = std::ranges::find(kPathOptions, arg, &PathOption::name);
    if (!isCom && !isPortDir && intOption == std::end(kIntOptions) &&
        pathOption == std::end(kPathOptions)) {
      error = "unknown option '" + std::string(arg) + "'";
      return OptionsResult::kError;
    }
    // Every remaining option takes exactly one following word as its value.
    if (i + 1 >= args.size()) {
      error = "missing value for " + std::string(arg);
      return OptionsResult::kError;
    }
    // The pre-increment consumes the value, so the loop's own increment moves on to the next
    // option.
    const std::string_view value = args[++i];
    if (isPortDir || pathOption != std::end(kPathOptions)) {
      if (value.empty()) {
        error = "empty value for " + std::string(arg);
        return OptionsResult::kError;
      }
      if (isPortDir) {
        options.portDir = value;
      } else {
        // Only a --trace read while no board exists yet is shared; a --trace after a --com sets
        // that board's own path.
        if (boards.empty() && pathOption->name == "--trace") sharedTrace = true;
        pathOption->target(current()) = value;
      }
      continue;
    }
    // --com shares the integer path, with bounds 0 to kMaxCom. For example, "--drop-every 0" fails
    // with "bad value '0' for --drop-every (1 to 1000000)".
    const int min = isCom ? 0 : intOption->min;
    const int max = isCom ? kMaxCom : intOption->max;
    const auto number = ParseInt(value, min, max);
    if (!number) {
      error = "bad value '" + std::string(value) + "' for " + std::string(arg) + " (" +
              std::to_string(min) + " to " + std::to_string(max) + ")";
      return OptionsResult::kError;
    }
    if (isCom) {
      // The new board starts from the defaults, including any path or fault options given before
      // it.
      boards.push_back(defaults);
      boards.back().port.com = *number;
    } else {
      intOption->target(current()) = *number;
    }
  }
  // A replay without --com serves the port its recording names.
  if (boards.empty() && !defaults.port.replayFile.empty()) boards.push_back(defaults);
  // Cleared so that the result reflects only this call's arguments.
  options.boards.clear();
  for (const Given& given : boards) {
    options.boards.push_back(Settled(given));
    // Baud pacing is applied after Settled and to every board alike, wherever on the line it was
    // given.
    options.boards.back().faults.baudPacing = baudPacing;
  }
  return CheckBoards(options, sharedTrace, error) ? OptionsResult::kServe : OptionsResult::kError;
}

}  // namespace corvex::board
