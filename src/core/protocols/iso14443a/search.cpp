/*
 * Plugs ISO 14443A into the shared tag search: RunProtocolSearch sets the protocol up, runs an
 * Anticollision and keeps only the display forms of the UIDs found.
 */
#include "protocols/iso14443a/search.h"

#include "protocols/iso14443a/replies.h"
#include "protocols/iso14443a/requests.h"
#include "protocols/tag_search.h"

namespace corvex {
namespace {

using namespace iso14443a;

int SendAnticollision(std::string& reply) { return Send14443ACommand(kAnticollision, reply); }

// DecodeAnticollision applies `maximum` and drops groups of lengths no UID has, so only display
// forms are copied here.
std::vector<std::string> DisplayUids(std::string_view reply, std::size_t maximum) {
  std::vector<std::string> uids;
  for (const UidEntry& entry : DecodeAnticollision(reply, maximum).uids) {
    uids.push_back(entry.display);
  }
  return uids;
}

// Set-up, send, decode: the order in which RunProtocolSearch is handed the steps.
constexpr ProtocolSearch kSearch{&SetProtocol14443A, &SendAnticollision, &DisplayUids};

}  // namespace

int Find14443ATags(std::vector<std::string>& uids, std::size_t maximum, std::string* pollReply) {
  return RunProtocolSearch(kSearch, uids, maximum, pollReply);
}

}  // namespace corvex
