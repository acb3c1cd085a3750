// send-raw: a text as typed, without a frame around it, and its reply.
#include <array>
#include <optional>

#include "commands/commands.h"
#include "json_output.h"
#include "runner/typed_command.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr std::array kSendRawOptions = {kJsonOption};

// With no port chosen it exits kExitFailed before anything is sent. Otherwise FinishTypedCommand
// turns the send's outcome into the exit status, and with --json it gets an object that already
// holds the text as typed.
int RunSendRaw(const std::string& text, bool json, Session& session) {
  if (!session.ChoosePort()) return kExitFailed;
  return FinishTypedCommand(SendTypedRawCommand(text),
                            json ? std::optional(JsonObject{{"text", text}}) : std::nullopt);
}

// Unlike send, the text is not checked here: any single operand is sent as it stands. A text that
// begins with "-" has to follow "--" so that it is read as the operand.
std::variant<CommandRun, UsageError> ParseSendRaw(const ParsedArguments& arguments) {
  if (arguments.Operands().size() != 1) return UsageError{"'send-raw' takes 1 argument"};
  return CommandRun([text = arguments.Operands().front(), json = arguments.Has(kJsonOption.name)](
                        Session& session) { return RunSendRaw(text, json, session); });
}

}  // namespace

constinit const Command kSendRawCommand = {
    .name = "send-raw",
    .operands = "TEXT",
    .summary = "send TEXT unframed, as typed; print the reply",
    .help =
        "Sends TEXT to the board as it stands, without a frame, and prints the reply on one\n"
        "line. A TEXT that begins with \"-\" follows \"--\": corvex-cli send-raw -- -x.\n"
        "Exits 1 when nothing was sent or no reply came. With --json: {\"text\": \"...\",\n"
        "\"reply\": \"...\"}.\n",
    .options = kSendRawOptions,
    .parse = &ParseSendRaw,
};

}  // namespace corvex::cli
