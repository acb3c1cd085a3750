/*
 * Turns ISO 14443B answers into values and display texts. DecodeRequestReply splits a request
 * reply into groups and passes each 24-digit one to DecodeATQB, which cuts out the fields at fixed
 * positions. DescribeAtqb then turns one decoded answer into the texts shown, and for the frame
 * waiting time it uses FormatFWT.
 */
#include "protocols/iso14443b/replies.h"

#include <cmath>
#include <utility>

#include "link/hex_field.h"
#include "link/reply_groups.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace iso14443b;

// An ATQB is "50" followed by 22 digits; any other length or start is not decoded.
constexpr std::size_t kAtqbDigits = 24;
constexpr std::string_view kAtqbStart = "50";

// One elementary time unit of the frame waiting time, 4096 carrier cycles at 13.56 MHz, in
// seconds.
constexpr double kFwtUnitSeconds = 0.00030206489675516226;

// The longest frame waiting time text, before its unit.
constexpr std::size_t kFwtDigits = 6;

// Text that does not parse becomes 0 rather than an error.
int Number(std::string_view digits) { return static_cast<int>(ParseHexNumber(digits).value_or(0)); }

}  // namespace

// Positions: PUPI 2 to 9, AFI 10 to 11, applications 16 to 17, bit rate 18 to 19, then one digit
// each for max frame, protocol type, FWI and options; for example, options digit 5 gives adc 1 and
// fo 1.
std::optional<Atqb> DecodeATQB(std::string_view digits) {
  if (digits.size() != kAtqbDigits || !digits.starts_with(kAtqbStart)) return std::nullopt;
  Atqb atqb;
  atqb.pupi = digits.substr(2, 8);
  atqb.afi = digits.substr(10, 2);
  // Digits 12 to 15: the CRC_B of the application identifier, of no use here.
  atqb.applications = Number(digits.substr(16, 2));
  atqb.bitRate = digits.substr(18, 2);
  atqb.maxFrame = Number(digits.substr(20, 1));
  atqb.protocolType = Number(digits.substr(21, 1));
  atqb.fwi = Number(digits.substr(22, 1));
  const int options = Number(digits.substr(23, 1));
  atqb.adc = options >> 2;
  atqb.fo = options & 3;
  return atqb;
}

std::string FormatFWT(int fwi) {
  // The value is 2^fwi units, counted in milliseconds; fwi 4 gives 4.8330 ms, and fwi 0 gives
  // 0.302 ms, which is shown as 302.06 us.
  const double milliseconds = std::pow(2.0, fwi) * kFwtUnitSeconds * 1000;
  const bool inMilliseconds = milliseconds > 1;
  // %g gives up to six significant digits, so "~ 4.83304" or "~ 302.065" before the cuts below.
  std::string text = FormatText("~ %g", inMilliseconds ? milliseconds : milliseconds * 1000);
  // Whole units when the point comes late, three significant digits otherwise.
  if (text.size() > 5 && text[5] == '.') text.resize(5);
  // For example, "~ 302.065" is cut at its point to "~ 302", and "~ 4.83304" is cut to six
  // characters, "~ 4.83".
  if (text.size() > kFwtDigits) text.resize(kFwtDigits);
  return text + (inMilliseconds ? " ms" : " us");
}

AtqbTexts iso14443b::DescribeAtqb(const Atqb& atqb) {
  AtqbTexts texts;
  texts.afi = atqb.afi;
  texts.applications = FormatText("%2.2X", atqb.applications);
  texts.bitRate = atqb.bitRate;
  texts.maxFrame = FormatText("%d", atqb.maxFrame);
  // Any nonzero protocol type counts as compliant.
  texts.protocolType = atqb.protocolType != 0 ? kCompliantText : kNotCompliantText;
  texts.fwi = FormatFWT(atqb.fwi);
  texts.adc = atqb.adc != 0 ? "7.9.3" : "proprietary";
  // fo 3 gives "NAD & CID", 1 gives "CID", 2 gives "NAD", and 0 leaves the text empty.
  if ((atqb.fo & 2) != 0) texts.fo = "NAD";
  if ((atqb.fo & 1) != 0) texts.fo += texts.fo.empty() ? "CID" : " & CID";
  return texts;
}

RequestAnswers iso14443b::DecodeRequestReply(std::string_view reply, std::size_t maximum) {
  RequestAnswers answers;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    // The limit is checked before each group, so reading stops as soon as `maximum` cards are
    // held.
    if (answers.cards.size() >= maximum) break;
    if (!group.complete) continue;
    // Groups longer or shorter than 24 digits both count as short answers; a 24-digit group that
    // does not start with "50" is dropped without being counted.
    if (group.value.size() != kAtqbDigits) {
      ++answers.shortAnswers;
      continue;
    }
    if (auto atqb = DecodeATQB(group.value)) answers.cards.push_back(std::move(*atqb));
  }
  return answers;
}

}  // namespace corvex
