// FeliCa replies: the cards that answered Polling and the firmware's error report. The decoders
// are pure; the IDm search of Find tags is in search.h.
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

}  // namespace corvex
