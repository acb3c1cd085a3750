// module: test-program lines of one protocol module, checked together, then run in order.
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "link/link.h"
#include "script/module_table.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::string_view kLinesFileName = "corvex-cli";

struct ModuleLines {
  ModuleCommandHandler handler;
  std::vector<std::string> lines;
};

// Performs the lines in order, printing the reply that each line leaves.
int RunModuleLines(const ModuleLines& module, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  // No reply is longer than the link's reply capacity, so a buffer of this value after a line
  // tells that the line left no reply (it set a value, or its command was refused).
  const std::string unwritten(kReplyCapacity + 1, '\0');
  int status = kExitDone;
  std::string reply;
  for (const auto& line : module.lines) {
    reply = unwritten;
    if (module.handler(1, line, "", 0, reply) != 0) status = kExitFailed;
    if (reply == unwritten) continue;
    if (reply.empty()) {
      std::cerr << "corvex-cli: no reply to '" << line << "'\n";
      status = kExitFailed;
    } else {
      PrintReply(reply);
    }
  }
  return status;
}

// Finds the module and checks every line, so that a mistake in any of them sends nothing.
std::variant<CommandRun, UsageError> ParseModule(const ParsedArguments& arguments) {
  const auto& operands = arguments.Operands();
  if (operands.size() < 2) return UsageError{"'module' takes at least 2 arguments"};
  const std::string& name = operands.front();
  const int row = FindModule(name);
  if (row < 0) return UsageError{"unknown module '" + name + "'", false};
  ModuleLines module{ModuleTable().at(static_cast<std::size_t>(row)).handler,
                     {operands.begin() + 1, operands.end()}};
  if (module.handler == nullptr) return UsageError{"module '" + name + "' has no commands", false};
  std::string scratch;
  for (std::size_t index = 0; index < module.lines.size(); ++index) {
    // The handler has shown what is wrong with the line.
    if (module.handler(0, module.lines[index], kLinesFileName, static_cast<int>(index + 1),
                       scratch) != 0) {
      return UsageError{"", false};
    }
  }
  return CommandRun(
      [module = std::move(module)](Session& session) { return RunModuleLines(module, session); });
}

}  // namespace

constinit const Command kModuleCommand = {
    .name = "module",
    .synopsis = "module NAME LINE...",
    .summary = "run test-program LINEs of protocol module NAME (15693, ...)",
    .help =
        "Runs test-program lines of the protocol module NAME (\"15693\", \"14443A\", \"14443B\",\n"
        "\"BRISA\", \"FELICA\", \"EPC\"; the other modules follow with their protocols). Every "
        "LINE\n"
        "is checked first, so that a mistake in any of them sends nothing and exits 2. Then the\n"
        "lines run in order, and each line that leaves a reply prints it on one line. As in a "
        "test\n"
        "program, a protocol's commands are refused (\"Please, set Protocol\") until its\n"
        "set_protocol line has run:\n"
        "\n"
        "  corvex-cli module 15693 \"set data_coding_mode 4\" set_protocol inventory\n"
        "  corvex-cli module BRISA set_protocol \"flag info 1\" SID_poll\n",
    .options = {},
    .parse = &ParseModule,
};

}  // namespace corvex::cli
