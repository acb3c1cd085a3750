/*
 * Decodes FeliCa Polling, Check and Update frames sent to the board and the replies to them.
 * RequestOf classifies a sent text. ExplainRequest and ExplainReply both call it, so a request is
 * recognised the same way on both sides. Polling replies are read group by group through
 * DecodePollingResponse, and other replies as their first bracketed text. BoardErrorMeaning gives
 * the meaning of board error A1.
 */
#include <string>

#include "decode/decoders.h"
#include "decode/protocols/proximity_fields.h"
#include "link/reply_groups.h"
#include "protocols/felica/replies.h"

namespace corvex::decode {
namespace {

using namespace proximity;

// The board's commands: Polling (the time-slot byte follows), and a request passed on.
constexpr unsigned kPollingCode = 0x44;
constexpr unsigned kPassOnCode = 0x18;

// The command words of Check and Update.
constexpr unsigned kCheck = 0x0006;
constexpr unsigned kUpdate = 0x0008;

// A card's IDm, and where the number of services follows it.
constexpr std::size_t kIdmAt = 3;
constexpr std::size_t kIdmBytes = 8;
constexpr std::size_t kServicesAt = kIdmAt + kIdmBytes;

// A Polling response: length and response code, IDm, PMm.
constexpr std::size_t kHeaderBytes = 2;

// The two ISO control values that IsoControlMeaning claims, one for each bit rate.
constexpr unsigned kIsoControl212 = 0x1A;
constexpr unsigned kIsoControl424 = 0x1B;

// The firmware refuses a Check or Update without a service list it can send.
constexpr unsigned kInvalidServicesCode = 0xA1;

enum class Request { kPolling, kCheck, kUpdate };

std::optional<Request> RequestOf(const SentText& sent) {
  const PayloadText payload = sent.Payload();
  if (!sent.framed || payload.HasOddDigit()) return std::nullopt;
  const auto code = payload.Code();
  if (code == kPollingCode) {
    // Polling is exactly the code and the time-slot byte, for example 44 03.
    if (payload.ByteCount() == 2 && payload.Byte(1)) return Request::kPolling;
    return std::nullopt;
  }
  // A pass-through needs at least one byte past the word, which is the start of the IDm.
  if (code != kPassOnCode || payload.ByteCount() <= kIdmAt) return std::nullopt;
  // Unreadable bytes become FF, so the word cannot match 0006 or 0008 by accident.
  const unsigned word = (payload.Byte(1).value_or(0xFF) << 8U) | payload.Byte(2).value_or(0xFF);
  if (word == kCheck) return Request::kCheck;
  if (word == kUpdate) return Request::kUpdate;
  return std::nullopt;
}

// The time-slot byte: one slot fewer than a power of two, 1 to 16 slots.
std::string Slots(unsigned slots) {
  constexpr unsigned kMostSlots = 0x0F;
  std::string text =
      HexByte(slots) + " (" + std::to_string(slots + 1) + (slots == 0 ? " slot" : " slots");
  // slots + 1 is a power of two exactly when it shares no bit with slots. 03 gives 4 slots and
  // passes. 05 gives 6 and is flagged. 1F gives 32 and is flagged for being over 0F.
  if (slots > kMostSlots || ((slots + 1) & slots) != 0) text += ", not 1, 2, 4, 8 or 16";
  return text + ")";
}

// The card and the services of Check and Update, as far as the payload has them.
void AddCardRequest(Explanation& explanation, const PayloadText& payload) {
  explanation.Add("IDm", std::string(payload.Bytes(kIdmAt, kIdmBytes)));
  // Byte 11 is the service count; a payload that stops before it gets a note instead.
  if (payload.ByteCount() < kServicesAt + 1) {
    explanation.Note("no service list follows");
    return;
  }
  const unsigned services = payload.Byte(kServicesAt).value_or(0);
  explanation.Add("number of services", HexByte(services));
  // Two bytes per service code.
  const std::size_t codeBytes = std::size_t{services} * 2;
  // The codes come after the count, and everything left is blocks. For 18 0006, the IDm, then 01
  // 090F 018000: one service, code 090F, blocks 018000.
  explanation.Add("service codes", std::string(payload.Bytes(kServicesAt + 1, codeBytes)));
  const std::string_view rest = payload.Bytes(kServicesAt + 1 + codeBytes);
  if (!rest.empty()) explanation.Add("blocks", std::string(rest));
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  const auto request = RequestOf(sent);
  if (!request) return std::nullopt;
  const PayloadText payload = sent.Payload();
  Explanation explanation;
  if (*request == Request::kPolling) {
    explanation.name = "FeliCa Polling";
    explanation.Add("board command", "44 polling").Add("slots", Slots(payload.Byte(1).value_or(0)));
    return explanation;
  }
  const bool check = *request == Request::kCheck;
  explanation.name = check ? "FeliCa Check" : "FeliCa Update";
  explanation.Add("board command", std::string(kRequestPassThrough))
      .Add("command", check ? "0006" : "0008");
  AddCardRequest(explanation, payload);
  return explanation;
}

Explanation ExplainPolling(std::string_view reply) {
  Explanation explanation;
  std::size_t cards = 0;
  std::size_t otherAnswers = 0;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    // Only complete groups are decoded; any group that fails counts toward the note below.
    const auto card = group.complete ? DecodePollingResponse(group.value) : std::nullopt;
    if (!card) {
      ++otherAnswers;
      continue;
    }
    // The first two bytes, length and response code, are read from the group's own digits.
    const PayloadText header(std::string_view(group.value).substr(0, kHeaderBytes * 2));
    const unsigned length = header.Byte(0).value_or(0);
    explanation.Add("length", HexByte(length) + " (" + std::to_string(length) + " bytes)")
        .Add("response code", HexByte(header.Byte(1).value_or(0)))
        .Add("IDm", card->idm)
        .Add("PMm", card->pmm);
    if (!card->requestedData.empty()) explanation.Add("requested data", card->requestedData);
    ++cards;
  }
  explanation.name = CardCount(cards);
  AddSlots(explanation, reply);
  if (otherAnswers != 0) {
    explanation.Note(CountOf(otherAnswers, "answer") + " not a Polling response of 18 bytes");
  }
  return explanation;
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = RequestOf(sent);
  // Polling is checked before the empty test, so a Polling reply with nothing heard still goes
  // through ExplainPolling and is named by CardCount with zero cards.
  if (request == Request::kPolling) return ExplainPolling(reply);
  if (IsEmptyReply(reply)) return NoAnswer();
  const auto text = FirstBracketedText(reply);
  // The reply is unknown when the request is unknown, or when the reply has no bracketed text or
  // an empty one.
  if (!request || !text || text->empty()) return UnknownExplanation(reply);
  return Explanation{"answer", {{"data", std::string(*text)}}, {}, true};
}

std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl == kIsoControl212) return "FeliCa, 212 kbit/s";
  if (isoControl == kIsoControl424) return "FeliCa, 424 kbit/s";
  return std::nullopt;
}

std::optional<std::string> BoardErrorMeaning(unsigned code) {
  if (code == kInvalidServicesCode) return std::string(felica::kInvalidServicesText);
  return std::nullopt;
}

}  // namespace

const CommandDecoder& FelicaDecoder() {
  // Static and built on the first call, with BoardErrorMeaning for the board's error reports.
  static const CommandDecoder decoder{TraceProtocol::kFelica, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, BoardErrorMeaning};
  return decoder;
}

}  // namespace corvex::decode
