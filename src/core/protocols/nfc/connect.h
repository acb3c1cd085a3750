// The initiator's link in one step: find the target, select it and activate it ("Connect"), or
// put it to sleep and release it ("Disconnect"). The page and corvex-cli nfc-send both use it.
#pragma once

#include <string_view>

namespace corvex {

enum class NfcConnectResult {
  kConnected,
  kFindNotSent,           // SDD or Polling was refused by the reader link
  kSelectNotSent,         // Select was refused by the reader link
  kNoTarget,              // no attempt found a target
  kSelectAnswerUnusable,  // the last Select answer could not be read
  kNotActivated,          // Attribute was not acknowledged
};

namespace nfc {

inline constexpr int kConnectAttempts = 5;

inline constexpr std::string_view kSddFailedMessage = "SDD failed";
inline constexpr std::string_view kPollingFailedMessage = "Polling failed";
inline constexpr std::string_view kSelectFailedMessage = "Select failed";
inline constexpr std::string_view kNewCidMessage = "Set new target CID number";
inline constexpr std::string_view kNoTargetMessage = "No target found";

}  // namespace nfc

// Activates a target with NfcParams as they stand. The target is found as the mode allows: by
// SDD and Select at 106 kbit/s passive, by Polling at 212 and 424 kbit/s passive; in active
// mode Attribute goes out at once. Up to five attempts find a target; a failure is shown
// (nothing for an Attribute that was not acknowledged: the exchange is in the log). On success
// NfcConnectedFlag is set and the selected UID is the first target found.
NfcConnectResult ConnectNfcTarget();

// Deselect, then Release, whatever the target answers; NfcConnectedFlag is cleared.
void DisconnectNfcTarget();

}  // namespace corvex
