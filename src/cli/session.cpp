#include "session.h"

#include <iostream>

#include "command.h"
#include "link/link.h"
#include "link/port_search.h"

namespace corvex::cli {

bool Session::ChoosePort() const {
  if (options_.port) {
    SetPortName(*options_.port);
    return true;
  }
  if (AutoDetectPort() == 1) return true;
  std::cerr << "corvex-cli: no board found on " << SearchedPortsText() << '\n';
  return false;
}

void PrintReply(std::string reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  std::cout << reply << std::endl;
}

int FinishTypedCommand(const TypedCommandResult& result) {
  if (!result.sent) return kExitFailed;
  if (!result.replyExpected) return kExitDone;
  if (result.reply.empty()) {
    std::cerr << "corvex-cli: no reply from the board on " << PortName() << "\n";
    return kExitFailed;
  }
  PrintReply(result.reply);
  return kExitDone;
}

}  // namespace corvex::cli
