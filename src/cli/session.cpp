/*
 * Chooses the board's port for a command session and turns a typed command's result into output
 * and an exit status. ChoosePort must run before any exchange. It sets the port first and only
 * then starts the recording, so the search's probes stay out of the recording. FinishTypedCommand
 * prints through PrintReply or PrintJson, and both cut the board's trailing line ends with
 * WithoutLineEnds.
 */
#include "session.h"

#include <iostream>
#include <utility>

#include "command.h"
#include "link/link.h"
#include "link/port_search.h"

namespace corvex::cli {

bool Session::ChoosePort() const {
  if (options_.port) {
    SetPortName(*options_.port);
  } else if (AutoDetectPort() != kPortFound) {
    std::cerr << "corvex-cli: no board found on " << SearchedPortsText() << '\n';
    return false;
  }
  if (recording_ != nullptr) {
    // An empty identification is passed as nullopt, so the recording starts without a board name.
    const std::string& board = FoundBoardIdentification();
    recording_->Start(board.empty() ? std::nullopt : std::optional<std::string>(board));
  }
  return true;
}

std::string WithoutLineEnds(std::string reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  return reply;
}

void PrintReply(std::string reply) { std::cout << WithoutLineEnds(std::move(reply)) << std::endl; }

int FinishTypedCommand(const TypedCommandResult& result, std::optional<JsonObject> json) {
  // A command that was not sent fails without a message here.
  if (!result.sent) return kExitFailed;
  // An empty reply counts as no reply, but only for a command that expects one.
  if (result.replyExpected && result.reply.empty()) {
    std::cerr << "corvex-cli: no reply from the board on " << PortName() << "\n";
    return kExitFailed;
  }
  if (json) {
    (*json)["reply"] = result.replyExpected ? JsonObject(WithoutLineEnds(result.reply)) : nullptr;
    PrintJson(*json);
  } else if (result.replyExpected) {
    PrintReply(result.reply);
  }
  return kExitDone;
}

}  // namespace corvex::cli
