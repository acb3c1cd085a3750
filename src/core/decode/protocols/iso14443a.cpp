/*
 * Decodes ISO 14443A frames sent to the board and the replies to them. These are the board's own
 * Anticollision (A0) and Select (A2), plus HLTA, Deselect, RATS and PPS passed on with 18.
 * RequestOf recognises a sent text by its board command; for 18, PassedOn checks the byte count
 * and the first bytes. ExplainRequest and ExplainReply both call it. Replies are read by the
 * request they answer: Anticollision through DecodeAnticollision, RATS through DecodeRatsReply,
 * and Select, Deselect and PPS as one byte.
 */
#include <string>

#include "decode/decoders.h"
#include "decode/protocols/proximity_fields.h"
#include "link/hex_field.h"
#include "protocols/iso14443a/replies.h"

namespace corvex::decode {
namespace {

using namespace proximity;

// The board's commands: every card's UID, and the selection of one.
constexpr unsigned kAnticollisionCode = 0xA0;
constexpr unsigned kSelectCode = 0xA2;
constexpr unsigned kRequestCode = 0x18;

// Anticollision's one parameter.
constexpr unsigned kEveryCard = 0x01;

// The request bytes passed on.
constexpr unsigned kHlta = 0x50;
constexpr unsigned kDeselect = 0xC0;
constexpr unsigned kRats = 0xE0;
// PPSS is matched on its high digit only, because its low digit is the CID.
constexpr unsigned kPpss = 0xD0;
constexpr unsigned kPps1Follows = 0x11;
constexpr unsigned kHighDigit = 0xF0;

// SAK: the UID goes on in another cascade level; the card speaks ISO 14443-4.
constexpr unsigned kCascadeBit = 0x04;
constexpr unsigned kIso14443Part4Bit = 0x20;

// T0's high digit: the interface bytes that follow.
constexpr unsigned kTaPresent = 0x1;
constexpr unsigned kTbPresent = 0x2;
constexpr unsigned kTcPresent = 0x4;

// 0x09 is named with its bit rate. Any other value from 0x08 to 0x0B is claimed as ISO 14443A
// without one.
constexpr unsigned kIsoControl106 = 0x09;
constexpr unsigned kFirstIsoControl = 0x08;
constexpr unsigned kLastIsoControl = 0x0B;

enum class Request { kAnticollision, kSelect, kHlta, kDeselect, kRats, kPps };

// A UID the way Select sends it: 4, 7 or 10 bytes, each cascade level closed by its check byte.
bool IsRawUidLength(std::size_t bytes) { return bytes == 5 || bytes == 9 || bytes == 13; }

std::optional<Request> PassedOn(const PayloadText& payload) {
  const auto first = payload.Byte(1);
  if (!first) return std::nullopt;
  // The byte count chooses the candidate: 2 bytes for Deselect (18 C0), 3 for HLTA (18 50 00) or
  // RATS (18 E0 xx), and 4 for PPS (18 Dx 11 yy).
  switch (payload.ByteCount()) {
    case 2:
      if (*first == kDeselect) return Request::kDeselect;
      break;
    case 3:
      if (*first == kHlta && payload.Byte(2) == 0x00U) return Request::kHlta;
      if (*first == kRats && payload.Byte(2)) return Request::kRats;
      break;
    case 4:
      if ((*first & kHighDigit) == kPpss && payload.Byte(2) == kPps1Follows && payload.Byte(3)) {
        return Request::kPps;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<Request> RequestOf(const SentText& sent) {
  const PayloadText payload = sent.Payload();
  if (!sent.framed || payload.HasOddDigit()) return std::nullopt;
  // An unreadable code reads as 0, which matches no case.
  switch (payload.Code().value_or(0)) {
    case kAnticollisionCode:
      if (payload.ByteCount() == 2 && payload.Byte(1)) return Request::kAnticollision;
      return std::nullopt;
    case kSelectCode:
      // The UID bytes after A2 must number 5, 9 or 13, and the last one must be readable.
      if (IsRawUidLength(payload.ByteCount() - 1) && payload.Byte(payload.ByteCount() - 1)) {
        return Request::kSelect;
      }
      return std::nullopt;
    case kRequestCode:
      return PassedOn(payload);
    default:
      return std::nullopt;
  }
}

// "04A1B2C3D4E5F6 (as sent 04A1B29FC3D4E5F604)": the UID without the check bytes, then as the
// card sends it.
std::string UidText(std::string_view raw) {
  return FormatUID(raw) + " (as sent " + std::string(raw) + ")";
}

// The check bytes of a UID as sent that do not match their cascade level.
void CheckCascadeLevels(Explanation& explanation, const PayloadText& payload) {
  // Select does not send the 88 cascade tag, but it is the starting value of every check byte
  // except the last level's.
  constexpr unsigned kCascadeTag = 0x88;
  const std::size_t bytes = payload.ByteCount() - 1;
  std::size_t next = 1;
  for (int level = 1; next <= bytes; ++level) {
    // A level is the last when exactly five bytes remain, four UID bytes and their check byte.
    // Each earlier level has three UID bytes.
    const bool last = bytes + 1 - next == 5;
    unsigned check = last ? 0 : kCascadeTag;
    const std::size_t count = last ? 4 : 3;
    // Example with 04A1B29FC3D4E5F604: level 1 gives 88^04^A1^B2 = 9F and level 2 gives
    // C3^D4^E5^F6 = 04. Both match the sent bytes, so no note is added.
    for (std::size_t i = 0; i < count; ++i) check ^= payload.Byte(next + i).value_or(0);
    const unsigned sent = payload.Byte(next + count).value_or(0);
    if (sent != check) {
      explanation.Note("cascade level " + std::to_string(level) + ": check byte " + HexByte(sent) +
                       ", the UID bytes give " + HexByte(check));
    }
    next += count + 1;
  }
}

// PPSS, and the answer to PPS: "D0 (CID 0)".
std::string PpssText(unsigned ppss) { return HexByte(ppss) + " (CID " + HexByte(ppss)[1] + ")"; }

std::string RequestName(std::string_view name) { return "ISO 14443A " + std::string(name); }

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  const auto request = RequestOf(sent);
  if (!request) return std::nullopt;
  const PayloadText payload = sent.Payload();
  Explanation explanation;
  switch (*request) {
    case Request::kAnticollision: {
      explanation.name = RequestName("Anticollision");
      const unsigned cards = payload.Byte(1).value_or(0);
      explanation.Add("board command", "A0 anticollision")
          .Add("cards", HexByte(cards) + (cards == kEveryCard ? " (every card)" : ""));
      explanation.Note(
          "the board wakes every card and runs the anticollision of every cascade level itself");
      break;
    }
    case Request::kSelect: {
      explanation.name = RequestName("Select");
      // 5, 9 or 13 bytes divided by 4 give 1, 2 or 3 levels.
      const std::size_t levels = (payload.ByteCount() - 1) / 4;
      explanation.Add("board command", "A2 select")
          .Add("UID", UidText(payload.Bytes(1)))
          .Add("cascade levels", std::to_string(levels));
      CheckCascadeLevels(explanation, payload);
      break;
    }
    case Request::kHlta:
      explanation.name = RequestName("HLTA");
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("command", "50")
          .Add("parameter", "00");
      break;
    case Request::kDeselect:
      explanation.name = RequestName("Deselect");
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("PCB", "C0 (S(DESELECT), no CID)");
      break;
    case Request::kRats: {
      explanation.name = RequestName("RATS");
      const unsigned parameter = payload.Byte(2).value_or(0);
      constexpr unsigned kReservedCid = 0xF;
      // The parameter's high digit is FSDI and its low digit is the CID: E0 50 gives FSDI 5 and
      // CID 0.
      const unsigned cid = parameter & 0xFU;
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("command", "E0")
          .Add("parameter", HexByte(parameter))
          .Add("FSDI", FrameSize(parameter >> 4U))
          .Add("CID", std::string(1, HexByte(cid)[1]) + (cid == kReservedCid ? " (RFU)" : ""));
      break;
    }
    case Request::kPps: {
      explanation.name = RequestName("PPS");
      const unsigned ppss = payload.Byte(1).value_or(0);
      // Bits 3 and 2 of PPS1 are DS, and bits 1 and 0 are DR: 0A gives DS 2 and DR 2.
      const unsigned pps1 = payload.Byte(3).value_or(0);
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("PPSS", PpssText(ppss))
          .Add("PPS0", "11 (PPS1 follows)")
          .Add("PPS1", HexByte(pps1))
          .Add("DS", std::to_string((pps1 >> 2U) & 3U) + " (card to reader " +
                         DivisorBitRate(pps1 >> 2U) + ")")
          .Add("DR", std::to_string(pps1 & 3U) + " (reader to card " + DivisorBitRate(pps1) + ")");
      break;
    }
  }
  return explanation;
}

Explanation ExplainAnticollision(std::string_view reply) {
  const iso14443a::Anticollision found = iso14443a::DecodeAnticollision(reply);
  // The name follows the number of UIDs found, and each UID is listed both without and with its
  // check bytes.
  Explanation explanation{CardCount(found.uids.size()), {}, {}, true};
  for (const iso14443a::UidEntry& uid : found.uids) explanation.Add("UID", UidText(uid.raw));
  AddSlots(explanation, reply);
  if (found.invalidLengths != 0) {
    explanation.Note(std::string(kInvalidUidLengthMessage) + " in " +
                     CountOf(static_cast<std::size_t>(found.invalidLengths), "answer"));
  }
  return explanation;
}

// A digit of the ATS as the core's decoder gives it.
unsigned DigitValue(std::string_view digit) { return ParseHexNumber(digit).value_or(0); }

std::string SakText(unsigned sak) {
  std::string text = HexByte(sak);
  // Example: SAK 20 reads "20 (UID complete, ISO 14443-4)", and 04 reads "04 (UID not complete,
  // not ISO 14443-4)".
  text += (sak & kCascadeBit) != 0 ? " (UID not complete" : " (UID complete";
  text += (sak & kIso14443Part4Bit) != 0 ? ", ISO 14443-4)" : ", not ISO 14443-4)";
  return text;
}

Explanation ExplainAts(std::string_view reply) {
  const iso14443a::RatsReply rats = iso14443a::DecodeRatsReply(reply);
  if (rats.kind == iso14443a::RatsReply::Kind::kShort) {
    return Explanation{"short ATS", {}, {std::string(kShortRatsReplyMessage)}, true};
  }
  const auto group = OneGroup(reply);
  // A full ATS must also be a single reply group, because TL and T0 are read straight from its
  // bytes.
  if (rats.kind != iso14443a::RatsReply::Kind::kAts || !group) return UnknownExplanation(reply);
  const iso14443a::Ats& ats = rats.ats;
  const unsigned tl = group->Byte(0).value_or(0);
  const unsigned t0 = group->Byte(1).value_or(0);
  // T0's high digit flags TA, TB and TC, and its low digit is FSCI: 78 gives "TA, TB, TC follow"
  // and FSCI 8.
  const unsigned present = t0 >> 4U;
  Explanation explanation{"ATS", {}, {}, true};
  explanation.Add("TL", HexByte(tl) + " (" + std::to_string(tl) + " bytes)");
  std::string follow;
  for (const auto& [bit, name] :
       {std::pair{kTaPresent, "TA"}, std::pair{kTbPresent, "TB"}, std::pair{kTcPresent, "TC"}}) {
    if ((present & bit) == 0) continue;
    follow += follow.empty() ? std::string(name) : ", " + std::string(name);
  }
  explanation.Add("T0", HexByte(t0) + (follow.empty() ? "" : " (" + follow + " follow)"));
  explanation.Add("FSCI", FrameSize(t0 & 0xFU));
  // DS and DR are shown only as a pair, and so are FWI and SFGI, each pair only when the decoder
  // found both of its values.
  if (ats.ds && ats.dr) {
    explanation.Add("DS", *ats.ds + " (card to reader " + HigherBitRates(DigitValue(*ats.ds)) + ")")
        .Add("DR", *ats.dr + " (reader to card " + HigherBitRates(DigitValue(*ats.dr)) + ")");
  }
  if (ats.fwi && ats.sfgi) {
    explanation.Add("FWI", WaitingTime(DigitValue(*ats.fwi), "FWT"))
        .Add("SFGI", DigitValue(*ats.sfgi) == 0 ? "0 (no SFGT)"
                                                : WaitingTime(DigitValue(*ats.sfgi), "SFGT"));
  }
  // CID and NAD support are shown only when T0 says TC is present.
  if ((present & kTcPresent) != 0) {
    explanation.Add("CID supported", YesNo(ats.cidSupported != 0))
        .Add("NAD supported", YesNo(ats.nadSupported != 0));
  }
  if (!ats.history.empty()) explanation.Add("historical bytes", ats.history);
  return explanation;
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = RequestOf(sent);
  // Anticollision is checked before the empty test, so a reply with no cards still goes through
  // the anticollision reading.
  if (request == Request::kAnticollision) return ExplainAnticollision(reply);
  if (IsEmptyReply(reply)) {
    // An empty reply to Select is named no card, and HLTA's silence gets a note that it is
    // expected.
    if (request == Request::kSelect) return Explanation{"no card", {}, {}, true};
    Explanation none = NoAnswer();
    if (request == Request::kHlta) none.Note("a card halts without answering");
    return none;
  }
  if (request == Request::kRats) return ExplainAts(reply);
  const auto group = OneGroup(reply);
  // Select, Deselect and PPS are answered by one byte in one group; any other shape is unknown.
  if (!request || !group || group->ByteCount() != 1) return UnknownExplanation(reply);
  const unsigned answer = group->Byte(0).value_or(0);
  switch (*request) {
    case Request::kSelect:
      return Explanation{"SAK", {{"SAK", SakText(answer)}}, {}, true};
    case Request::kDeselect:
      return Explanation{"S(DESELECT) answer", {{"PCB", HexByte(answer)}}, {}, true};
    case Request::kPps:
      return Explanation{"PPS answer", {{"PPSS", PpssText(answer)}}, {}, true};
    default:
      return UnknownExplanation(reply);
  }
}

std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl == kIsoControl106) return "ISO 14443A, 106 kbit/s";
  if (isoControl >= kFirstIsoControl && isoControl <= kLastIsoControl) return "ISO 14443A";
  return std::nullopt;
}

}  // namespace

const CommandDecoder& Iso14443aDecoder() {
  // Static and built on the first call, with no board error meanings.
  static const CommandDecoder decoder{TraceProtocol::k14443A, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
