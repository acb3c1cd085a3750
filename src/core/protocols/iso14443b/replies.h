// ISO 14443B replies: the ATQBs that Request and Wake up bring and the texts a page shows for
// one. The decoders are pure; the PUPI search of Find tags is in search.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/iso14443b/requests.h"

namespace corvex {

// Logged for each answer of another length than an ATQB's.
inline constexpr std::string_view kShortReplyMessage = "Short reply";

// The 12 bytes of an ATQB without its CRC, as 24 digits; nothing unless they start with 50.
std::optional<iso14443b::Atqb> DecodeATQB(std::string_view digits);

// The frame waiting time of `fwi` as a page shows it: "~ 302 us", "~ 1.20 ms", "~ 1237 ms".
std::string FormatFWT(int fwi);

namespace iso14443b {

inline constexpr std::string_view kCompliantText = "14443-4 compliant";
inline constexpr std::string_view kNotCompliantText = "not 14443-4 compliant";

// What a page's fields show of one ATQB.
struct AtqbTexts {
  std::string afi;
  std::string applications;  // two upper-case digits
  std::string bitRate;
  std::string maxFrame;  // the code, in decimal
  std::string protocolType;
  std::string fwi;
  std::string adc;
  std::string fo;  // "", "NAD", "CID" or "NAD & CID"

  friend bool operator==(const AtqbTexts&, const AtqbTexts&) = default;
};

AtqbTexts DescribeAtqb(const Atqb& atqb);

struct RequestAnswers {
  std::vector<Atqb> cards;  // at most the maximum asked for
  int shortAnswers = 0;     // answers of another length, before the last card kept
};

// The ATQBs of a Request or Wake up reply; answers that do not start with 50 are skipped.
RequestAnswers DecodeRequestReply(std::string_view reply, std::size_t maximum = kMaxCards);

}  // namespace iso14443b

}  // namespace corvex
