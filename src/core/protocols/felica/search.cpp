/*
 * Plugs FeliCa into the shared tag search: RunProtocolSearch runs the one-slot set-up, then a
 * Polling, then takes the IDms out of the reply.
 */
#include "protocols/felica/search.h"

#include <string_view>

#include "protocols/felica/replies.h"
#include "protocols/felica/requests.h"
#include "protocols/tag_search.h"

namespace corvex {
namespace {

using namespace felica;

// Find tags polls one time slot.
constexpr std::string_view kOneSlot = "00";

int SetUpOneSlot() {
  // This writes into the shared parameters, so later Pollings from the page or from programs also
  // use "00" until it is changed.
  ParamsFeliCa().numberOfSlots = kOneSlot;
  return SetProtocolFeliCa();
}

int SendPolling(std::string& reply) { return SendFeliCaCommand(kPolling, reply); }

// DecodePollingReply applies `maximum` and skips answers of the wrong length, so only the IDm is
// copied here.
std::vector<std::string> Idms(std::string_view reply, std::size_t maximum) {
  std::vector<std::string> idms;
  for (const Card& card : DecodePollingReply(reply, maximum)) idms.push_back(card.idm);
  return idms;
}

constexpr ProtocolSearch kSearch{&SetUpOneSlot, &SendPolling, &Idms};

}  // namespace

int FindFeliCaTags(std::vector<std::string>& idms, std::size_t maximum, std::string* pollReply) {
  return RunProtocolSearch(kSearch, idms, maximum, pollReply);
}

}  // namespace corvex
