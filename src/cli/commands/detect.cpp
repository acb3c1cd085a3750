// detect: the port search on its own.
#include <iostream>

#include "commands/commands.h"
#include "link/link.h"
#include "session.h"

namespace corvex::cli {
namespace {

int RunDetect(Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  std::cout << PortName() << std::endl;
  return kExitDone;
}

std::variant<CommandRun, UsageError> ParseDetect(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'detect' takes no argument"};
  return CommandRun(&RunDetect);
}

}  // namespace

constinit const Command kDetectCommand = {
    .name = "detect",
    .synopsis = "detect",
    .summary = "search COM12 down to COM0 for the board; print the port found",
    .help =
        "Searches COM12, COM11, ... COM0 for the board (or takes the port --port names) and\n"
        "prints the port's name. Exits 1 when no board answers.\n",
    .options = {},
    .parse = &ParseDetect,
};

}  // namespace corvex::cli
