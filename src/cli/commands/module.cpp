// module: test-program lines of one protocol module, checked together, then run in order; or
// read one by one from standard input; or the module's words listed.
#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "json_output.h"
#include "link/link.h"
#include "protocols/module_table.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::string_view kLinesFileName = "corvex-cli";
constexpr std::string_view kStandardInput = "-";
constexpr std::array<OptionSpec, 2> kModuleOptions = {{
    {.name = "--list",
     .valueName = "",
     .description = "print the module's keywords, flag names and value names, and a note where "
                    "a word works otherwise than its name suggests; without NAME, the names of "
                    "the modules that have commands, one a line"},
    kJsonOption,
}};

struct ModuleLines {
  ModuleCommandHandler handler;
  std::vector<std::string> lines;  // empty: from standard input
  bool json = false;
};

// What became of one line given: the reply it left, and why it failed if it did.
struct LineOutcome {
  std::optional<std::string> reply;
  std::optional<std::string> failure;
};

// One line of stdout per line given: the reply, or an empty line; with `json`, an object.
void PrintOutcome(const std::string& line, const LineOutcome& outcome, bool json) {
  if (!json) {
    PrintReply(outcome.reply.value_or(""));
    return;
  }
  JsonObject object = {{"line", line}};
  object["reply"] = outcome.reply ? JsonObject(WithoutLineEnds(*outcome.reply)) : nullptr;
  if (outcome.failure) object["error"] = *outcome.failure;
  PrintJson(object);
}

// Checks one line, as a test program's loader would; the handler has shown any mistake.
bool CheckLine(ModuleCommandHandler handler, const std::string& line, int number) {
  std::string scratch;
  return handler(0, line, kLinesFileName, number, scratch) == 0;
}

// Performs one line and prints what it left (PrintOutcome). A line refused, unanswered or failed
// is named on stderr with the reason the log got. Returns whether it succeeded.
bool PerformLine(ModuleCommandHandler handler, const std::string& line, int number, bool json,
                 ConsoleShell& shell) {
  // No reply is longer than the link's reply capacity, so a buffer of this value after a line
  // tells that the line left no reply (it set a value, or its command was refused).
  const std::string unwritten(kReplyCapacity + 1, '\0');
  std::string reply = unwritten;
  shell.TakeFailure();
  const bool refused = handler(1, line, kLinesFileName, number, reply) != 0;
  LineOutcome outcome{reply == unwritten ? std::nullopt : std::optional(reply),
                      shell.TakeFailure()};
  if (refused && !outcome.failure) outcome.failure = "refused";
  PrintOutcome(line, outcome, json);
  if (outcome.failure) {
    std::cerr << "corvex-cli: line " << number << " '" << line << "': " << *outcome.failure << '\n';
  }
  return !outcome.failure;
}

int RunGivenLines(const ModuleLines& module, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  int status = kExitDone;
  for (std::size_t index = 0; index < module.lines.size(); ++index) {
    if (!PerformLine(module.handler, module.lines[index], static_cast<int>(index + 1), module.json,
                     session.Shell())) {
      status = kExitFailed;
    }
  }
  return status;
}

// Each line is checked and performed as it comes, so that a script can talk to the board line
// by line; a blank line does nothing and prints an empty line.
int RunLinesFromStandardInput(ModuleCommandHandler handler, bool json, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  int status = kExitDone;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) {
      PrintOutcome(line, {}, json);
      continue;
    }
    // The handler has shown what is wrong with the line.
    if (!CheckLine(handler, line, number)) {
      PrintOutcome(line, {std::nullopt, "invalid line"}, json);
      status = kExitFailed;
      continue;
    }
    if (!PerformLine(handler, line, number, json, session.Shell())) status = kExitFailed;
  }
  return status;
}

int ListVocabulary(const ModuleVocabulary& vocabulary, bool json) {
  if (json) {
    const auto words = [](KeywordTable table) {
      return std::vector<std::string_view>(table.begin(), table.end());
    };
    JsonObject object = {{"keywords", words(vocabulary.keywords)},
                         {"flags", words(vocabulary.flagNames)},
                         {"values", words(vocabulary.valueNames)}};
    if (!vocabulary.note.empty()) object["note"] = vocabulary.note;
    PrintJson(object);
    return kExitDone;
  }
  const auto print = [](std::string_view title, KeywordTable words) {
    std::cout << title << ':';
    for (const std::string_view word : words) std::cout << ' ' << word;
    std::cout << '\n';
  };
  print("keywords", vocabulary.keywords);
  print("flags", vocabulary.flagNames);
  print("values", vocabulary.valueNames);
  if (!vocabulary.note.empty()) std::cout << "note: " << vocabulary.note << '\n';
  return kExitDone;
}

// One name a line, for scripts and shell completion to read; with `json`, {"modules": [...]}.
int ListModules(bool json) {
  std::vector<std::string_view> names;
  for (const ModuleEntry& entry : ModuleTable()) {
    if (entry.handler != nullptr) names.push_back(entry.name);
  }
  if (json) {
    PrintJson({{"modules", names}});
  } else {
    for (const std::string_view name : names) std::cout << name << '\n';
  }
  return kExitDone;
}

// Finds the module and checks every line given, so that a mistake in any of them sends nothing.
std::variant<CommandRun, UsageError> ParseModule(const ParsedArguments& arguments) {
  const auto& operands = arguments.Operands();
  const bool list = arguments.Has("--list");
  const bool json = arguments.Has(kJsonOption.name);
  if (operands.empty() && list) {
    return CommandRun([json](Session& /*session*/) { return ListModules(json); });
  }
  if (operands.empty()) return UsageError{"'module' needs a module NAME"};
  if (list && operands.size() > 1) return UsageError{"'module NAME --list' takes no LINE"};
  if (!list && operands.size() < 2) return UsageError{"'module' takes at least 2 arguments"};
  const std::string& name = operands.front();
  const int row = FindModule(name);
  if (row < 0) return UsageError{"unknown module '" + name + "'", false};
  const ModuleEntry& entry = ModuleTable().at(static_cast<std::size_t>(row));
  if (entry.handler == nullptr) return UsageError{"module '" + name + "' has no commands", false};
  if (list) {
    if (entry.vocabulary == nullptr) {
      return UsageError{"module '" + name + "' does not list its words", false};
    }
    return CommandRun([&vocabulary = *entry.vocabulary, json](Session& /*session*/) {
      return ListVocabulary(vocabulary, json);
    });
  }
  const ModuleCommandHandler handler = entry.handler;
  const std::vector<std::string> lines(operands.begin() + 1, operands.end());
  if (lines.size() == 1 && lines.front() == kStandardInput) {
    return CommandRun([handler, json](Session& session) {
      return RunLinesFromStandardInput(handler, json, session);
    });
  }
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (lines[index] == kStandardInput) {
      return UsageError{"'-' (lines from standard input) stands alone"};
    }
    // The handler has shown what is wrong with the line.
    if (!CheckLine(handler, lines[index], static_cast<int>(index + 1))) {
      return UsageError{"", false};
    }
  }
  return CommandRun([module = ModuleLines{handler, lines, json}](Session& session) {
    return RunGivenLines(module, session);
  });
}

}  // namespace

constinit const Command kModuleCommand = {
    .name = "module",
    .operands = "NAME LINE...",
    .summary = "run test-program LINEs of protocol module NAME (15693, ...)",
    .help =
        "Runs test-program lines of the protocol module NAME (\"15693\", \"14443A\", \"14443B\",\n"
        "\"BRISA\", \"FELICA\", \"EPC\", \"NFC\"; \"SR176\" has no commands). Every\n"
        "LINE is checked first, so that a mistake in any of them sends nothing and exits 2. Then\n"
        "the lines run in order; each prints the reply it leaves, or an empty line, so stdout has\n"
        "one line per LINE. As in a test program, a protocol's commands are refused\n"
        "(\"Please, set Protocol\") until its set_protocol line has run:\n"
        "\n"
        "  corvex-cli module 15693 \"set data_coding_mode 4\" set_protocol inventory\n"
        "  corvex-cli module BRISA set_protocol \"flag info 1\" SID_poll\n"
        "\n"
        "A line that is refused, gets no reply or whose exchange fails is named on stderr with\n"
        "the reason the log got, and the exit status is 1.\n"
        "\n"
        "With \"-\" as the only LINE, the lines come from standard input and each is checked and\n"
        "run as it arrives.\n"
        "\n"
        "With --json, each LINE gives {\"line\": \"inventory\", \"reply\": \"[...]\"} (the reply\n"
        "null when the line left none), with \"error\" and its reason when it failed; --list\n"
        "gives one object of the word lists, or {\"modules\": [...]} without NAME.\n",
    .options = kModuleOptions,
    .parse = &ParseModule,
};

}  // namespace corvex::cli
