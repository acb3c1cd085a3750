// send: one command frame with the payload typed, and its reply.
#include "commands/commands.h"
#include "script/typed_command.h"
#include "session.h"

namespace corvex::cli {
namespace {

int RunSend(const std::string& payload, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  return FinishTypedCommand(SendTypedCommand(payload));
}

// The payload is checked here, so that a mistake in it exits 2 before any port is searched.
std::variant<CommandRun, UsageError> ParseSend(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'send' takes 1 argument"};
  // What is wrong has been shown.
  if (!CheckTypedPayload(arguments.Operands().front())) return UsageError{"", false};
  return CommandRun([payload = arguments.Operands().front()](Session& session) {
    return RunSend(payload, session);
  });
}

}  // namespace

constinit const Command kSendCommand = {
    .name = "send",
    .synopsis = "send PAYLOAD",
    .summary = "send PAYLOAD (hexadecimal) as a command frame; print the reply",
    .help =
        "Checks PAYLOAD as a hexadecimal field (an even number of hexadecimal digits), sends\n"
        "it in a command frame and prints the reply on one line. The board commands \"0A\",\n"
        "\"0B\" and \"0C\" answer nothing and are sent without waiting. Exits 1 when nothing\n"
        "was sent or no reply came, 2 when PAYLOAD is no hexadecimal field (nothing is sent).\n",
    .options = {},
    .parse = &ParseSend,
};

}  // namespace corvex::cli
