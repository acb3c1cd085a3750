// module: test-program lines of one protocol module, checked together, then run in order; or
// read one by one from standard input; or the module's words listed.
#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "link/link.h"
#include "script/module_table.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::string_view kLinesFileName = "corvex-cli";
constexpr std::string_view kStandardInput = "-";
constexpr std::array<OptionSpec, 1> kModuleOptions = {{{"--list", ""}}};

struct ModuleLines {
  ModuleCommandHandler handler;
  std::vector<std::string> lines;  // empty: from standard input
};

// Checks one line, as a test program's loader would; the handler has shown any mistake.
bool CheckLine(ModuleCommandHandler handler, const std::string& line, int number) {
  std::string scratch;
  return handler(0, line, kLinesFileName, number, scratch) == 0;
}

// Performs one line and prints the reply it leaves, or an empty line, so that stdout has one
// line per line given. A line refused, unanswered or failed is named on stderr with the reason
// the log got. Returns whether it succeeded.
bool PerformLine(ModuleCommandHandler handler, const std::string& line, int number,
                 ConsoleShell& shell) {
  // No reply is longer than the link's reply capacity, so a buffer of this value after a line
  // tells that the line left no reply (it set a value, or its command was refused).
  const std::string unwritten(kReplyCapacity + 1, '\0');
  std::string reply = unwritten;
  shell.TakeFailure();
  const bool refused = handler(1, line, kLinesFileName, number, reply) != 0;
  std::optional<std::string> failure = shell.TakeFailure();
  PrintReply(reply == unwritten ? std::string() : reply);
  if (refused && !failure) failure = "refused";
  if (failure) {
    std::cerr << "corvex-cli: line " << number << " '" << line << "': " << *failure << '\n';
  }
  return !failure;
}

int RunGivenLines(const ModuleLines& module, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  int status = kExitDone;
  for (std::size_t index = 0; index < module.lines.size(); ++index) {
    if (!PerformLine(module.handler, module.lines[index], static_cast<int>(index + 1),
                     session.Shell())) {
      status = kExitFailed;
    }
  }
  return status;
}

// Each line is checked and performed as it comes, so that a script can talk to the board line
// by line; a blank line does nothing and prints an empty line.
int RunLinesFromStandardInput(ModuleCommandHandler handler, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  int status = kExitDone;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) {
      PrintReply("");
      continue;
    }
    if (!CheckLine(handler, line, number)) {
      PrintReply("");
      status = kExitFailed;
      continue;
    }
    if (!PerformLine(handler, line, number, session.Shell())) status = kExitFailed;
  }
  return status;
}

int ListVocabulary(const ModuleVocabulary& vocabulary) {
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

// One name a line, for scripts and shell completion to read.
int ListModules() {
  for (const ModuleEntry& entry : ModuleTable()) {
    if (entry.handler != nullptr) std::cout << entry.name << '\n';
  }
  return kExitDone;
}

// Finds the module and checks every line given, so that a mistake in any of them sends nothing.
std::variant<CommandRun, UsageError> ParseModule(const ParsedArguments& arguments) {
  const auto& operands = arguments.Operands();
  const bool list = arguments.Has("--list");
  if (operands.empty() && list) {
    return CommandRun([](Session& /*session*/) { return ListModules(); });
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
    return CommandRun([&vocabulary = *entry.vocabulary](Session& /*session*/) {
      return ListVocabulary(vocabulary);
    });
  }
  const ModuleCommandHandler handler = entry.handler;
  const std::vector<std::string> lines(operands.begin() + 1, operands.end());
  if (lines.size() == 1 && lines.front() == kStandardInput) {
    return CommandRun(
        [handler](Session& session) { return RunLinesFromStandardInput(handler, session); });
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
  return CommandRun([module = ModuleLines{handler, lines}](Session& session) {
    return RunGivenLines(module, session);
  });
}

}  // namespace

constinit const Command kModuleCommand = {
    .name = "module",
    .synopsis = "module NAME LINE...",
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
        "options:\n"
        "  --list    print the module's keywords, flag names and value names, and a note\n"
        "            where a word works otherwise than its name suggests; without NAME,\n"
        "            the names of the modules that have commands, one a line\n",
    .options = kModuleOptions,
    .parse = &ParseModule,
};

}  // namespace corvex::cli
