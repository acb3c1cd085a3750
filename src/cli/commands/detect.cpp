// detect: the port search on its own.
#include <array>
#include <iostream>

#include "commands/commands.h"
#include "json_output.h"
#include "link/link.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::array kDetectOptions = {kJsonOption};

// ChoosePort failing prints nothing on stdout and exits 1; otherwise the port it settled on goes
// out alone, or as {"port": name} with JSON.
int RunDetect(bool json, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  if (json) {
    PrintJson({{"port", PortName()}});
  } else {
    std::cout << PortName() << std::endl;
  }
  return kExitDone;
}

// Any operand is refused before a port is touched; the --json choice is read now and captured by
// value, so the run needs only the Session when it executes.
std::variant<CommandRun, UsageError> ParseDetect(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'detect' takes no argument"};
  return CommandRun([json = arguments.Has(kJsonOption.name)](Session& session) {
    return RunDetect(json, session);
  });
}

}  // namespace

constinit const Command kDetectCommand = {
    .name = "detect",
    .operands = "",
    .summary = "search COM12 down to COM0 for the board; print the port found",
    .help =
        "Searches COM12, COM11, ... COM0 for the board (or takes the port --port names) and\n"
        "prints the port's name ({\"port\": \"COM4\"} with --json). Exits 1 when no board\n"
        "answers.\n",
    .options = kDetectOptions,
    .parse = &ParseDetect,
};

}  // namespace corvex::cli
