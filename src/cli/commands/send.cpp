// send: one command frame with the payload typed, and its reply.
#include <array>
#include <optional>

#include "commands/commands.h"
#include "json_output.h"
#include "runner/typed_command.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::array kSendOptions = {kJsonOption};

int RunSend(const std::string& payload, bool json, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  return FinishTypedCommand(SendTypedCommand(payload),
                            json ? std::optional(JsonObject{{"payload", payload}}) : std::nullopt);
}

// The payload is checked here, so that a mistake in it exits 2 before any port is searched.
std::variant<CommandRun, UsageError> ParseSend(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'send' takes 1 argument"};
  // What is wrong has been shown.
  if (!CheckTypedPayload(arguments.Operands().front())) return UsageError{"", false};
  return CommandRun([payload = arguments.Operands().front(),
                     json = arguments.Has(kJsonOption.name)](Session& session) {
    return RunSend(payload, json, session);
  });
}

}  // namespace

constinit const Command kSendCommand = {
    .name = "send",
    .operands = "PAYLOAD",
    .summary = "send PAYLOAD (hexadecimal) as a command frame; print the reply",
    .help =
        "Checks PAYLOAD as a hexadecimal field (an even number of hexadecimal digits), sends\n"
        "it in a command frame and prints the reply on one line. The board commands \"0A\",\n"
        "\"0B\" and \"0C\" answer nothing and are sent without waiting. Exits 1 when nothing\n"
        "was sent or no reply came, 2 when PAYLOAD is no hexadecimal field (nothing is sent).\n"
        "With --json: {\"payload\": \"1201\", \"reply\": \"[02]\"}, the reply null for a command\n"
        "that answers nothing.\n",
    .options = kSendOptions,
    .parse = &ParseSend,
};

}  // namespace corvex::cli
