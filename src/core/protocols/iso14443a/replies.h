// ISO 14443A replies: the UIDs an Anticollision found and the ATS a RATS brought. The decoders
// are pure; the page shows what they return. The UID search of Find tags is in search.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/iso14443a/requests.h"

namespace corvex {

inline constexpr std::string_view kInvalidUidLengthMessage = "Invalid UID length";
inline constexpr std::string_view kShortRatsReplyMessage = "Short RATS reply";

// The display form of a UID as the card sent it: the check byte after each cascade level
// dropped. 10 digits (4 UID bytes + check) give 8, 18 (3 + check + 4 + check) give 14, 26
// (3 + check + 3 + check + 4 + check) give 20.
std::string FormatUID(std::string_view raw);

namespace iso14443a {

struct Anticollision {
  std::vector<UidEntry> uids;  // in the order found, at most kMaxUids
  int invalidLengths = 0;      // groups of a length no UID has, before the last one kept
};

// The groups of an Anticollision reply that hold 10, 18 or 26 digits, as UIDs, at most
// `maximum` of them.
Anticollision DecodeAnticollision(std::string_view reply, std::size_t maximum = kMaxUids);

// What a page shows of an ATS. The interface bytes it lacks leave their fields unset, and the
// page keeps what it showed before.
struct Ats {
  std::string fsci;                 // the frame size the card takes: T0's low digit
  std::optional<std::string> ds;    // TA: the divisors the card offers, card to reader
  std::optional<std::string> dr;    // and reader to card
  std::optional<std::string> fwi;   // TB: frame waiting time
  std::optional<std::string> sfgi;  // and start-up frame guard time
  int cidSupported = 0;             // TC
  int nadSupported = 0;
  std::string history;  // the historical bytes: whatever follows

  friend bool operator==(const Ats&, const Ats&) = default;
};

// An ATS (TL first) of at least 4 digits, either case.
Ats DecodeAts(std::string_view digits);

struct RatsReply {
  enum class Kind {
    kNoGroup,     // no "[" in the reply: nothing to show
    kUnreadable,  // the group holds something other than hex digits: nothing to say
    kShort,       // fewer than 4 digits: kShortRatsReplyMessage
    kAts,
  };
  Kind kind = Kind::kNoGroup;
  Ats ats;
};

// The ATS in the first group of a RATS reply.
RatsReply DecodeRatsReply(std::string_view reply);

}  // namespace iso14443a

}  // namespace corvex
