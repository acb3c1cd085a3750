/*
 * Decodes the board's ISO 14443B traffic for the trace view. RequestOf sorts a framed, fully read
 * payload into REQB, WUPB, or a passed-on ATTRIB or HLTB by its board command code, byte count and
 * second byte. ExplainRequest turns that into named fields and splits the ATTRIB parameter bytes
 * into their bit fields. ExplainReply sorts the same sent text again to choose how to read the
 * answer: one ATQB per reply group after REQB or WUPB, a single byte after ATTRIB or HLTB.
 * Iso14443bDecoder bundles these with IsoControlMeaning in one static CommandDecoder.
 */
#include <string>

#include "decode/decoders.h"
#include "decode/protocols/proximity_fields.h"
#include "link/reply_groups.h"
#include "protocols/iso14443b/replies.h"

namespace corvex::decode {
namespace {

using namespace proximity;

// The board's commands: every card's ATQB (REQB, WUPB), and a request passed on.
constexpr unsigned kRequestCode = 0xB0;
constexpr unsigned kWakeUpCode = 0xB1;
constexpr unsigned kPassOnCode = 0x18;

// The request bytes passed on, and their lengths with the PUPI.
constexpr unsigned kAttrib = 0x1D;
// Board command, ATTRIB code, four PUPI bytes, then param 1 to 4, so 10 bytes in all;
// ExplainRequest reads the params at bytes 6 to 9.
constexpr std::size_t kAttribBytes = 1 + 1 + 4 + 4;
constexpr unsigned kHltb = 0x50;
// Board command, HLTB code and PUPI: 6 bytes.
constexpr std::size_t kHltbBytes = 1 + 1 + 4;
// The PUPI follows the board command and the request code in both ATTRIB and HLTB.
constexpr std::size_t kPupiAt = 2;
constexpr std::size_t kPupiBytes = 4;

// 0C is named with its 106 kbit/s rate; 0D to 0F are named only as ISO 14443B.
constexpr unsigned kIsoControl106 = 0x0C;
constexpr unsigned kFirstIsoControl = 0x0C;
constexpr unsigned kLastIsoControl = 0x0F;

// Used only in the note for answers that are not ATQBs; 24 hex digits are 12 bytes.
constexpr std::size_t kAtqbDigits = 24;

enum class Request { kReqb, kWupb, kAttrib, kHltb };

// Any missing code reads as 0, which matches none of the codes, so it falls through to nullopt.
// REQB and WUPB must be exactly two bytes (board command and option), so "B000" is a REQB while
// "B00000" is nothing. A 10-byte pass-through with 1D is ATTRIB, a 6-byte one with 50 is HLTB.
std::optional<Request> RequestOf(const SentText& sent) {
  const PayloadText payload = sent.Payload();
  if (!sent.framed || !AllBytesRead(payload)) return std::nullopt;
  const unsigned code = payload.Code().value_or(0);
  if (code == kRequestCode || code == kWakeUpCode) {
    if (payload.ByteCount() != 2) return std::nullopt;
    return code == kRequestCode ? Request::kReqb : Request::kWupb;
  }
  if (code != kPassOnCode) return std::nullopt;
  if (payload.ByteCount() == kAttribBytes && payload.Byte(1) == kAttrib) return Request::kAttrib;
  if (payload.ByteCount() == kHltbBytes && payload.Byte(1) == kHltb) return Request::kHltb;
  return std::nullopt;
}

// A set bit means the card may leave the field out, so true gives "not required".
std::string Required(bool leftOut) { return leftOut ? "not required" : "required"; }

// Param 1: the minimum delays TR0 and TR1, and whether the card may leave out EOF and SOF.
std::string Param1(unsigned param) {
  // Bits 7-6 are TR0, bits 5-4 TR1, bit 3 EOF and bit 2 SOF; for example 0x00 gives "00 (TR0 0,
  // TR1 0, EOF required, SOF required)".
  return HexByte(param) + " (TR0 " + std::to_string((param >> 6U) & 3U) + ", TR1 " +
         std::to_string((param >> 4U) & 3U) + ", EOF " + Required((param & 0x08U) != 0) + ", SOF " +
         Required((param & 0x04U) != 0) + ")";
}

// Param 2: the bit rate each way above the largest frame the reader takes.
std::string Param2(unsigned param) {
  // The low nibble is the frame size code; the two rates come from the upper bits.
  return HexByte(param) + " (PCD to PICC " + DivisorBitRate(param >> 6U) + ", PICC to PCD " +
         DivisorBitRate(param >> 4U) + ", max frame " + FrameSize(param & 0xFU) + ")";
}

// Param 3: the protocol type the card is to speak.
std::string Param3(unsigned param) {
  // Any nonzero low nibble counts as compliant; the high nibble is not read.
  const std::string_view type =
      (param & 0x0FU) != 0 ? iso14443b::kCompliantText : iso14443b::kNotCompliantText;
  return HexByte(param) + " (" + std::string(type) + ")";
}

// RequestOf has already checked the byte count, so the value_or(0) fallbacks below are never used
// for an accepted request.
std::optional<Explanation> ExplainRequest(const SentText& sent) {
  const auto request = RequestOf(sent);
  if (!request) return std::nullopt;
  const PayloadText payload = sent.Payload();
  Explanation explanation;
  switch (*request) {
    case Request::kReqb:
    case Request::kWupb: {
      const bool reqb = *request == Request::kReqb;
      explanation.name = reqb ? "ISO 14443B REQB" : "ISO 14443B WUPB";
      explanation.Add("board command", reqb ? "B0 request" : "B1 wake up")
          .Add("option", HexByte(payload.Byte(1).value_or(0)));
      explanation.Note(
          "the board sends the request and gathers every card's ATQB itself; the option byte is "
          "its own");
      break;
    }
    case Request::kAttrib:
      explanation.name = "ISO 14443B ATTRIB";
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("command", "1D")
          .Add("PUPI", std::string(payload.Bytes(kPupiAt, kPupiBytes)))
          .Add("param 1", Param1(payload.Byte(6).value_or(0)))
          .Add("param 2", Param2(payload.Byte(7).value_or(0)))
          .Add("param 3", Param3(payload.Byte(8).value_or(0)))
          .Add("param 4", HexByte(payload.Byte(9).value_or(0)) + " (CID " +
                              HexByte(payload.Byte(9).value_or(0))[1] + ")");
      break;
    case Request::kHltb:
      explanation.name = "ISO 14443B HLTB";
      explanation.Add("board command", std::string(kRequestPassThrough))
          .Add("command", "50")
          .Add("PUPI", std::string(payload.Bytes(kPupiAt, kPupiBytes)));
      break;
  }
  return explanation;
}

// The bit rates a card offers: whether they must be the same both ways, then each way's.
std::string BitRates(unsigned capability) {
  // Zero means no higher rate at all. Otherwise bit 7 asks for the same rate both ways, the high
  // nibble gives PICC to PCD and the byte as a whole is passed for PCD to PICC.
  if (capability == 0) return "00 (106 kbit/s only)";
  std::string text = HexByte(capability) + " (";
  if ((capability & 0x80U) != 0) text += "same both ways, ";
  return text + "PICC to PCD " + HigherBitRates(capability >> 4U) + ", PCD to PICC " +
         HigherBitRates(capability) + ")";
}

// Offsets are into the ATQB's own bytes: byte 0 is the 50 code, 1 to 4 the PUPI, 5 to 8 the
// application data, with the AFI at 5 and CRC_B(AID) at 6 to 7, and 9 to 11 the protocol info,
// whose first byte holds the bit rates.
void AddAtqb(Explanation& explanation, std::string_view digits, const iso14443b::Atqb& atqb) {
  const iso14443b::AtqbTexts texts = iso14443b::DescribeAtqb(atqb);
  const PayloadText bytes(digits);
  explanation.Add("PUPI", atqb.pupi)
      .Add("application data", std::string(bytes.Bytes(5, 4)))
      .Add("AFI", atqb.afi)
      .Add("CRC_B(AID)", std::string(bytes.Bytes(6, 2)))
      .Add("applications", texts.applications)
      .Add("protocol info", std::string(bytes.Bytes(9, 3)))
      .Add("bit rates", BitRates(bytes.Byte(9).value_or(0)))
      .Add("max frame size", FrameSize(static_cast<unsigned>(atqb.maxFrame)))
      .Add("protocol type", std::to_string(atqb.protocolType) + " (" + texts.protocolType + ")")
      .Add("FWI", WaitingTime(static_cast<unsigned>(atqb.fwi), "FWT"))
      .Add("ADC", std::to_string(atqb.adc) + " (" + texts.adc + ")")
      .Add("FO", std::to_string(atqb.fo) + (texts.fo.empty() ? "" : " (" + texts.fo + ")"));
}

// A reply group counts as a card only when it is complete and DecodeATQB accepts it; each card's
// fields are appended to one explanation in reply order, and every other group is only counted for
// the closing note.
Explanation ExplainAtqbs(std::string_view reply) {
  Explanation explanation;
  std::size_t cards = 0;
  std::size_t otherAnswers = 0;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    const auto atqb = group.complete ? DecodeATQB(group.value) : std::nullopt;
    if (!atqb) {
      ++otherAnswers;
      continue;
    }
    AddAtqb(explanation, group.value, *atqb);
    ++cards;
  }
  explanation.name = CardCount(cards);
  AddSlots(explanation, reply);
  if (otherAnswers != 0) {
    explanation.Note(CountOf(otherAnswers, "answer") + " not an ATQB of " +
                     std::to_string(kAtqbDigits) + " digits starting with 50");
  }
  return explanation;
}

// The one group of a reply when it is one byte.
std::optional<unsigned> OneByte(std::string_view reply) {
  const auto group = OneGroup(reply);
  if (!group || group->ByteCount() != 1) return std::nullopt;
  return group->Byte(0);
}

// REQB and WUPB replies always go to ExplainAtqbs, even when empty, which then names zero cards.
// Other requests need a one-byte reply: ATTRIB's is split into MBLI (first digit) and CID (second
// digit), so 0x10 gives MBLI 1 and CID 0, while HLTB's is shown as it is.
Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = RequestOf(sent);
  if (request == Request::kReqb || request == Request::kWupb) return ExplainAtqbs(reply);
  if (IsEmptyReply(reply)) return NoAnswer();
  const auto answer = OneByte(reply);
  if (!answer) return UnknownExplanation(reply);
  if (request == Request::kAttrib) {
    return Explanation{"ATTRIB answer",
                       {{"MBLI", std::string(1, HexByte(*answer)[0])},
                        {"CID", std::string(1, HexByte(*answer)[1])}},
                       {},
                       true};
  }
  if (request == Request::kHltb)
    return Explanation{"HLTB answer", {{"answer", HexByte(*answer)}}, {}, true};
  return UnknownExplanation(reply);
}

std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl == kIsoControl106) return "ISO 14443B, 106 kbit/s";
  if (isoControl >= kFirstIsoControl && isoControl <= kLastIsoControl) return "ISO 14443B";
  return std::nullopt;
}

}  // namespace

// Built once, on the first call, and shared by every caller.
const CommandDecoder& Iso14443bDecoder() {
  static const CommandDecoder decoder{TraceProtocol::k14443B, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
