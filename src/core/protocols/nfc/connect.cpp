#include "protocols/nfc/connect.h"

#include <optional>
#include <string>

#include "log/log.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"

namespace corvex {
namespace {

using namespace nfc;

// The request that finds a target in the mode NfcParams are set for; nothing in active mode,
// where the initiator activates the target without looking for it first.
std::optional<int> FindRequest(const NfcParameterBlock& params) {
  if (params.passive == 0) return std::nullopt;
  return params.speed == 0 ? kSdd : kPolling;
}

}  // namespace

NfcConnectResult ConnectNfcTarget() {
  std::string reply;
  if (const auto find = FindRequest(NfcParams())) {
    bool found = false;
    bool selectAnswerUnusable = false;
    for (int attempt = 0; attempt < kConnectAttempts && !found; ++attempt) {
      if (NfcExchange(*find, reply) != 0) {
        ShowError(*find == kSdd ? kSddFailedMessage : kPollingFailedMessage);
        return NfcConnectResult::kFindNotSent;
      }
      if (ParseNfcUidReply(*find, reply) != 0) continue;
      NfcParams().uid = NfcUidTable().front().display;
      // A target found by Polling is selected by its IDm; SDD's needs a Select.
      if (*find == kPolling) {
        found = true;
        continue;
      }
      if (NfcExchange(kSelect, reply) != 0) {
        ShowError(kSelectFailedMessage);
        return NfcConnectResult::kSelectNotSent;
      }
      selectAnswerUnusable = ParseNfcUidReply(kSelect, reply) != 0;
      found = !selectAnswerUnusable;
    }
    if (selectAnswerUnusable) {
      ShowError(kNewCidMessage);
      return NfcConnectResult::kSelectAnswerUnusable;
    }
    if (!found) {
      ShowError(kNoTargetMessage);
      return NfcConnectResult::kNoTarget;
    }
  }
  if (NfcExchange(kAttribute, reply) != 0) return NfcConnectResult::kNotActivated;
  SetNfcConnectedFlag(1);
  return NfcConnectResult::kConnected;
}

void DisconnectNfcTarget() {
  std::string reply;
  NfcExchange(kDeselect, reply);
  NfcExchange(kRelease, reply);
  SetNfcConnectedFlag(0);
}

}  // namespace corvex
