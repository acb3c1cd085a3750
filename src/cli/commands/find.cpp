// find: the Find tags search without a window, one round after another, each printed as it
// ends; SIGINT or SIGTERM ends the search once the round under way is whole.
#include <algorithm>
#include <array>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "chip/special_functions.h"
#include "commands/commands.h"
#include "json_output.h"
#include "protocols/tag_search.h"
#include "session.h"
#include "stop_signals.h"

namespace corvex::cli {
namespace {

constexpr std::array kFindOptions = {
    OptionSpec{.name = "--protocols",
               .valueName = "LIST",
               .description = "a comma-separated subset of 15693,14443A,14443B,FeliCa, in any case "
                              "(default: all four)"},
    OptionSpec{.name = "--rounds",
               .valueName = "N",
               .description = "N rounds (default 1); 0 searches until SIGINT or SIGTERM, which end "
                              "the search once the round under way is whole"},
    OptionSpec{.name = "--json",
               .valueName = "",
               .description = "print each round as one JSON object instead: the protocols' names "
                              "as keys, arrays of identifiers as values; \"errors\" names each "
                              "poll that failed with its reason, \"collisions\" counts the slots "
                              "in which tags answered at once, each only when not empty"},
};

struct FindRequest {
  SearchSelection selection;
  int rounds = 1;  // 0: until a signal
  bool json = false;
};

// Names each poll that failed on stderr with the reason the log got, and keeps the reasons of
// the round under way.
class FailedPolls final : public TagSearchObserver {
 public:
  struct Failure {
    SearchProtocol protocol;
    std::string reason;
  };

  explicit FailedPolls(ConsoleShell& shell) : shell_(shell) {}

  void PollStarting(SearchProtocol /*protocol*/) override { shell_.TakeFailure(); }

  // A poll whose request went out but whose reply never came (or whose link was lost) found
  // nothing because nothing answered: it failed too, whatever its search returned. So did one
  // that the board answered with its error report instead of the tags' answers.
  void PollDone(const TagsFound& found) override {
    auto failure = shell_.TakeFailure();
    if (!failure && !found.errorReport.empty()) {
      failure = "the board answered with its error report " + found.errorReport;
    }
    if (found.result == 0 && !failure) return;
    failed_ = true;
    roundFailures_.push_back({found.protocol, failure.value_or("failed")});
    std::cerr << "corvex-cli: round " << round_ << ", " << SearchProtocolName(found.protocol)
              << ": " << roundFailures_.back().reason << '\n';
  }

  void StartRound(int round) {
    round_ = round;
    roundFailures_.clear();
  }
  [[nodiscard]] bool Failed() const { return failed_; }
  [[nodiscard]] const std::vector<Failure>& RoundFailures() const { return roundFailures_; }

 private:
  ConsoleShell& shell_;
  int round_ = 0;
  bool failed_ = false;
  std::vector<Failure> roundFailures_;
};

void PrintRound(const std::vector<TagsFound>& round) {
  for (const TagsFound& found : round) {
    std::cout << SearchProtocolName(found.protocol) << ' ' << found.ids.size();
    for (const std::string& id : found.ids) std::cout << ' ' << id;
    std::cout << '\n';
  }
  std::cout << std::flush;
}

// The identifiers under each protocol's name, then what went wrong, only when something did.
void PrintRoundAsJson(const std::vector<TagsFound>& round,
                      const std::vector<FailedPolls::Failure>& failures) {
  JsonObject object = JsonObject::object();
  JsonObject collisions = JsonObject::object();
  for (const TagsFound& found : round) {
    const std::string name(SearchProtocolName(found.protocol));
    object[name] = found.ids;
    if (found.collisions != 0) collisions[name] = found.collisions;
  }
  JsonObject errors = JsonObject::object();
  for (const auto& [protocol, reason] : failures) errors[SearchProtocolName(protocol)] = reason;
  if (!errors.empty()) object["errors"] = errors;
  if (!collisions.empty()) object["collisions"] = collisions;
  PrintJson(object);
}

int RunFind(const FindRequest& request, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  const StopSignals signals;
  FailedPolls failures(session.Shell());
  // As on the page: the status panel's switches stay as they are while the search runs.
  SetTagSearchRunningFlag(1);
  int done = 0;
  bool unreachable = false;
  while ((request.rounds == 0 || done < request.rounds) && !StopSignals::Requested()) {
    failures.StartRound(done + 1);
    const std::vector<TagsFound> round = RunTagSearchRound(request.selection, &failures);
    if (request.json) {
      PrintRoundAsJson(round, failures.RoundFailures());
    } else {
      PrintRound(round);
    }
    ++done;
    // Not one poll could be sent: the board is gone, and searching on would only repeat that
    // as fast as the port refuses to open.
    if (std::ranges::all_of(round, [](const TagsFound& found) { return found.result != 0; })) {
      unreachable = true;
      break;
    }
  }
  SetTagSearchRunningFlag(0);
  const bool cut = request.rounds == 0 ? unreachable : done < request.rounds;
  if (cut) {
    std::cerr << "corvex-cli: stopped after " << done;
    if (request.rounds != 0) std::cerr << " of " << request.rounds;
    std::cerr << " rounds" << (unreachable ? ": the board cannot be reached" : "") << '\n';
    return kExitFailed;
  }
  return failures.Failed() ? kExitFailed : kExitDone;
}

std::variant<SearchSelection, UsageError> ParseProtocols(const std::string& list) {
  SearchSelection selection;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma - start);
    const auto protocol = FindSearchProtocol(name);
    if (!protocol) {
      return UsageError{"'--protocols' takes 15693, 14443A, 14443B and FeliCa, not '" + name + "'"};
    }
    selection.set(SearchIndex(*protocol));
    if (comma == std::string::npos) return selection;
    start = comma + 1;
  }
}

std::variant<CommandRun, UsageError> ParseFind(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'find' takes no argument"};
  FindRequest request;
  request.selection.set();
  if (const auto list = arguments.Value("--protocols")) {
    auto parsed = ParseProtocols(*list);
    if (auto* error = std::get_if<UsageError>(&parsed)) return std::move(*error);
    request.selection = std::get<SearchSelection>(parsed);
  }
  if (const auto rounds = arguments.Value("--rounds")) {
    const auto count = ParseCount(*rounds, 0, std::numeric_limits<int>::max());
    if (!count) return UsageError{"'--rounds' takes a number, 0 or more, not '" + *rounds + "'"};
    request.rounds = *count;
  }
  request.json = arguments.Has("--json");
  return CommandRun([request](Session& session) { return RunFind(request, session); });
}

}  // namespace

constinit const Command kFindCommand = {
    .name = "find",
    .operands = "",
    .summary = "search for tags as the \"Find tags\" page does; print each round",
    .help =
        "Searches for tags as the \"Find tags\" page does: each round polls the protocols of\n"
        "LIST in the page's order (15693, 14443A, 14443B, FeliCa), each as its page's tag search\n"
        "does, and prints one line per protocol: its name, the number of tags found and their\n"
        "identifiers, separated by single spaces:\n"
        "  15693 2 E007000012345678 E004015000A1B2CD\n",
    .options = kFindOptions,
    .notes =
        "A poll that fails (its request refused, its reply never coming, or the board's error\n"
        "report such as [x06] coming instead) is named on stderr, and its protocol shows no\n"
        "tags. A round in which no request could be sent at all (the board is gone) is the\n"
        "last.\n"
        "\n"
        "Exit status: 0 when every round ran and every poll was answered, 1 otherwise, 2 for a\n"
        "usage error.\n",
    .parse = &ParseFind,
};

}  // namespace corvex::cli
