/*
 * Plugs the 14443B Request into RunProtocolSearch through three callbacks: protocol set-up,
 * sending kRequest, and turning the reply into PUPIs.
 */
#include "protocols/iso14443b/search.h"

#include "log/log.h"
#include "protocols/iso14443b/replies.h"
#include "protocols/iso14443b/requests.h"
#include "protocols/tag_search.h"

namespace corvex {
namespace {

using namespace iso14443b;

int SendRequest(std::string& reply) { return Send14443BCommand(kRequest, reply); }

std::vector<std::string> Pupis(std::string_view reply, std::size_t maximum) {
  const RequestAnswers answers = DecodeRequestReply(reply, maximum);
  // One log line per answer of another length, written before the PUPIs are collected; `maximum`
  // also bounds how many ATQBs are decoded.
  for (int logged = 0; logged < answers.shortAnswers; ++logged) LogMessage(kShortReplyMessage);
  std::vector<std::string> pupis;
  for (const Atqb& card : answers.cards) pupis.push_back(card.pupi);
  return pupis;
}

constexpr ProtocolSearch kSearch{&SetProtocol14443B, &SendRequest, &Pupis};

}  // namespace

int Find14443BTags(std::vector<std::string>& pupis, std::size_t maximum, std::string* pollReply) {
  return RunProtocolSearch(kSearch, pupis, maximum, pollReply);
}

}  // namespace corvex
