/*
 * Decodes FeliCa polling replies into Card values and reports firmware error codes from replies.
 * DecodePollingReply walks the reply's groups and passes each complete group to
 * DecodePollingResponse, which cuts a fixed-length response into its parts.
 * ReportFeliCaFirmwareError logs a text for a nonzero error code.
 */
#include "protocols/felica/replies.h"

#include "link/reply_groups.h"
#include "log/log.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace felica;

// A response is 36 digits: a 4-digit header followed by two 16-digit parts.
constexpr std::size_t kResponseDigits = 36;
constexpr std::size_t kHeaderDigits = 4;
constexpr std::size_t kIdDigits = 16;

constexpr unsigned kInvalidServicesCode = 0xA1;

}  // namespace

std::optional<Card> DecodePollingResponse(std::string_view digits) {
  // Only a response of exactly this length is decoded; any other length yields nothing.
  if (digits.size() != kResponseDigits) return std::nullopt;
  return Card{std::string(digits.substr(kHeaderDigits, kIdDigits)),
              std::string(digits.substr(kHeaderDigits + kIdDigits, kIdDigits)),
              std::string(digits.substr(kHeaderDigits + 2 * kIdDigits))};
}

std::vector<Card> felica::DecodePollingReply(std::string_view reply, std::size_t maximum) {
  std::vector<Card> cards;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    // At most `maximum` cards are kept; a maximum of 0 returns none.
    if (cards.size() >= maximum) break;
    // Incomplete groups, and complete groups of the wrong length, are skipped without any message.
    if (!group.complete) continue;
    if (auto card = DecodePollingResponse(group.value)) cards.push_back(std::move(*card));
  }
  return cards;
}

// Returns true whenever the reply carries an error code, even a code of 0, which is not logged;
// 0xA1 gets its own text and any other nonzero code gets the generic one.
bool ReportFeliCaFirmwareError(std::string_view reply) {
  const auto code = FirmwareErrorCode(reply);
  if (!code) return false;
  if (*code != 0) {
    const std::string_view text =
        *code == kInvalidServicesCode ? kInvalidServicesText : kUnknownErrorText;
    LogMessage(FormatText(kFirmwareErrorPattern, std::string(text).c_str()));
  }
  return true;
}

}  // namespace corvex
