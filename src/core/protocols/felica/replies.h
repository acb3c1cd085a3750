// FeliCa replies: the cards that answered Polling, the firmware's error report, and the IDm
// search that the Find tags page runs. The decoders are pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/felica/requests.h"

namespace corvex {

// One card's answer to Polling: length and response code (4 digits, not checked), IDm, PMm;
// nothing unless it is exactly 36 digits.
std::optional<felica::Card> DecodePollingResponse(std::string_view digits);

namespace felica {

inline constexpr const char* kFirmwareErrorPattern = "*** %s ***";
inline constexpr std::string_view kInvalidServicesText = "Invalid number of services";
inline constexpr std::string_view kUnknownErrorText = "Unknown error";

// The cards of a Polling reply, at most `maximum`; answers of another length are skipped.
std::vector<Card> DecodePollingReply(std::string_view reply, std::size_t maximum = kMaxCards);

}  // namespace felica

// Whether the reply is the firmware's error report ("[x" and a code). Its code is logged with
// its meaning ("*** Invalid number of services ***"), unless it is 0.
bool ReportFeliCaFirmwareError(std::string_view reply);

// Sets the protocol up (Polling with one time slot from then on) and polls; the IDms of the
// cards that answered go into `idms`, at most `maximum` of them. Returns 1 when the set-up or
// the send failed, else 0 (even when nothing answered). FeliCaCardTable is left alone.
// The poll's reply goes into `pollReply` when one is given, so that a caller can tell an answer
// from the board's error report.
int FindFeliCaTags(std::vector<std::string>& idms, std::size_t maximum,
                   std::string* pollReply = nullptr);

}  // namespace corvex
