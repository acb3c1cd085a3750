#include "protocols/iso14443a/replies.h"

#include <algorithm>
#include <cctype>

#include "link/hex_field.h"
#include "link/reply_groups.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace iso14443a;

// The lengths of a raw UID with its check bytes: one, two or three cascade levels.
constexpr std::array<std::size_t, 3> kRawUidLengths = {10, 18, 26};
constexpr std::size_t kShortestAts = 4;

// T0's high digit: which interface bytes follow.
constexpr unsigned kTaPresent = 0x1;
constexpr unsigned kTbPresent = 0x2;
constexpr unsigned kTcPresent = 0x4;
// TC's low digit.
constexpr unsigned kCidSupportedBit = 0x2;
constexpr unsigned kNadSupportedBit = 0x1;

bool IsRawUidLength(std::size_t length) {
  return std::ranges::find(kRawUidLengths, length) != kRawUidLengths.end();
}

// The digits of an ATS, read one at a time; past the end there are none.
class AtsDigits {
 public:
  explicit AtsDigits(std::string_view digits) {
    for (const char c : digits) {
      digits_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }

  [[nodiscard]] bool AtEnd() const { return next_ >= digits_.size(); }

  std::optional<char> Take() {
    if (AtEnd()) return std::nullopt;
    return digits_[next_++];
  }

  // The next digit's value masked with `mask`, written as a digit.
  std::optional<std::string> TakeMasked(unsigned mask) {
    const auto digit = Take();
    if (!digit) return std::nullopt;
    return FormatText("%x", Value(*digit) & mask);
  }

  std::optional<std::string> TakeText() {
    const auto digit = Take();
    if (!digit) return std::nullopt;
    return std::string(1, *digit);
  }

  std::string Rest() {
    std::string rest = AtEnd() ? std::string() : digits_.substr(next_);
    next_ = digits_.size();
    return rest;
  }

  static unsigned Value(char digit) {
    return ParseHexNumber(std::string_view(&digit, 1)).value_or(0);
  }

 private:
  std::string digits_;
  std::size_t next_ = 0;
};

}  // namespace

std::string FormatUID(std::string_view raw) {
  // Digits of the raw text; none beyond its end, so that any text has a display form.
  const auto digits = [raw](std::size_t from, std::size_t count) {
    return from < raw.size() ? std::string(raw.substr(from, count)) : std::string();
  };
  // Each cascade level but the last gives three UID bytes (the cascade tag is not sent); the
  // last gives four.
  if (raw.size() < 11) return digits(0, 8);
  if (raw.size() < 19) return digits(0, 6) + digits(8, 8);
  return digits(0, 6) + digits(8, 6) + digits(16, 8);
}

Anticollision iso14443a::DecodeAnticollision(std::string_view reply, std::size_t maximum) {
  Anticollision found;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    if (found.uids.size() >= maximum) break;
    if (!group.complete) continue;
    if (!IsRawUidLength(group.value.size())) {
      ++found.invalidLengths;
      continue;
    }
    found.uids.push_back({FormatUID(group.value), group.value});
  }
  return found;
}

Ats iso14443a::DecodeAts(std::string_view digits) {
  AtsDigits ats(digits);
  ats.Take();  // TL
  ats.Take();
  const unsigned present = AtsDigits::Value(ats.Take().value_or('0'));
  Ats decoded;
  decoded.fsci = ats.TakeText().value_or("");
  if ((present & kTaPresent) != 0) {
    decoded.ds = ats.TakeMasked(7);
    decoded.dr = ats.TakeMasked(7);
  }
  if ((present & kTbPresent) != 0) {
    decoded.fwi = ats.TakeText();
    decoded.sfgi = ats.TakeText();
  }
  if ((present & kTcPresent) != 0) {
    ats.Take();
    if (const auto options = ats.Take()) {
      const unsigned value = AtsDigits::Value(*options);
      decoded.cidSupported = (value & kCidSupportedBit) != 0 ? 1 : 0;
      decoded.nadSupported = (value & kNadSupportedBit) != 0 ? 1 : 0;
    }
  }
  decoded.history = ats.Rest();
  return decoded;
}

RatsReply iso14443a::DecodeRatsReply(std::string_view reply) {
  const std::size_t open = reply.find('[');
  if (open == std::string_view::npos) return {};
  std::string_view rest = reply.substr(open + 1);
  std::string digits;
  if (TakeHexField(rest, digits) != 0) return {RatsReply::Kind::kUnreadable, {}};
  if (digits.size() < kShortestAts) return {RatsReply::Kind::kShort, {}};
  return {RatsReply::Kind::kAts, DecodeAts(digits)};
}

}  // namespace corvex
