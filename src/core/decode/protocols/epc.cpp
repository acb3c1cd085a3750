/*
 * Decodes EPC frames sent to the board and the board's replies. ReadRequest accepts a framed begin
 * round (board command 54), or a pass-through (18) whose 16-bit command word appears in kRequests.
 * It returns the explanation together with the word. ExplainReply parses the sent text again and
 * reads a begin round's reply slot by slot and any other reply as a tag answer. It adds notes when
 * a Complete Reset or a Destroy gets no answer.
 */
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "decode/decoders.h"
#include "decode/protocols/tag_answers.h"

namespace corvex::decode {
namespace {

constexpr unsigned kEpcIsoControl = 0x14;

constexpr unsigned kBeginRoundBoardCommand = 0x54;
constexpr unsigned kPassThroughBoardCommand = 0x18;

// These are the only accepted values of begin round's one parameter byte.
constexpr unsigned kOneSlot = 0x00;
constexpr unsigned kFourSlots = 0x01;

// Lies above any two-byte word, so it never equals a word read from a pass-through and only marks
// a begin round.
constexpr unsigned kBeginRoundWord = 0x10000;  // no command word: a board command of its own
constexpr unsigned kCompleteResetWord = 0x0012;
constexpr unsigned kDestroyWord = 0x0002;

constexpr std::size_t kWordBytes = 2;
// The password as it stands in the frame: six digits, or six '*' in a log.
constexpr std::size_t kPasswordDigits = 6;

// Fields after the command word. A Destroy frame's EPC ID and password end the frame, and no other
// field is read with them.
enum Parameter : unsigned {
  kBlockNumber = 1U << 0,
  kData = 1U << 1,
  kEpcIdAndPassword = 1U << 2,
};

struct RequestShape {
  unsigned word;
  std::string_view name;
  unsigned parameters;
};

constexpr auto kRequests = std::to_array<RequestShape>({
    {kCompleteResetWord, "Complete Reset", 0},
    {0x0001, "Block Write", kBlockNumber | kData},
    {0x0020, "Lock Block", kBlockNumber},
    {0x0021, "Lock Whole Memory", 0},
    {kDestroyWord, "Destroy", kEpcIdAndPassword},
});

struct Request {
  Explanation explanation;
  unsigned word = kBeginRoundWord;
};

std::string Title(std::string_view name) {
  return std::string(ProtocolTitle(TraceProtocol::kEpc)) + " " + std::string(name);
}

std::optional<Request> ReadBeginRound(const PayloadText& payload) {
  const auto slots = payload.Byte(1);
  // A begin round is exactly two bytes: 5401, for example, asks for four slots.
  if (!slots || (*slots != kOneSlot && *slots != kFourSlots) || payload.Digits().size() != 4) {
    return std::nullopt;
  }
  Request request{Named(Title("Begin Round"))};
  request.explanation.Add("board command", "54 begin round")
      .Add("slots", HexByte(*slots) + (*slots == kOneSlot ? " (1 slot)" : " (4 slots)"));
  return request;
}

// The EPC ID and the password that end a Destroy frame.
bool ReadEpcIdAndPassword(const PayloadText& payload, std::size_t next, Explanation& explanation) {
  const std::string_view rest = payload.Bytes(next);
  // The password is the last six digits and must not be the whole rest. It is not checked as hex,
  // so six stars pass, but the EPC ID before it must be whole hex bytes. Example: rest
  // AABBCCDD123456 gives EPC ID AABBCCDD and password 123456.
  if (rest.size() <= kPasswordDigits || payload.HasOddDigit()) return false;
  const std::string_view epcId = rest.substr(0, rest.size() - kPasswordDigits);
  if (!IsHexBytes(epcId)) return false;
  explanation.Add("EPC ID", std::string(epcId))
      .Add("password", std::string(rest.substr(epcId.size())));
  return true;
}

std::optional<Request> ReadPassThrough(const PayloadText& payload) {
  const auto high = payload.Byte(1);
  const auto low = payload.Byte(2);
  if (!high || !low) return std::nullopt;
  // Bytes 1 and 2 form the lookup word: 18 0001 05 AB gives 0001, which is Block Write.
  const unsigned command = (*high << 8U) | *low;
  const auto* shape = std::ranges::find(kRequests, command, &RequestShape::word);
  if (shape == kRequests.end()) return std::nullopt;
  Request request{Named(Title(shape->name)), command};
  Explanation& explanation = request.explanation;
  explanation.Add("board command", "18 request pass-through")
      .Add("command word", std::string(payload.Bytes(1, kWordBytes)));
  std::size_t next = 1 + kWordBytes;
  if ((shape->parameters & kEpcIdAndPassword) != 0) {
    if (!ReadEpcIdAndPassword(payload, next, explanation)) return std::nullopt;
    return request;
  }
  // Reads one byte as a named field. next advances even when the byte is missing, but the frame is
  // rejected then anyway.
  const auto take = [&](std::string_view name) {
    const auto value = payload.Byte(next++);
    if (value) explanation.Add(std::string(name), HexByte(*value));
    return value.has_value();
  };
  if ((shape->parameters & kBlockNumber) != 0 && !take("block number")) return std::nullopt;
  // Block Write's data is a single byte here, so 18 0001 05 AB is the whole frame.
  if ((shape->parameters & kData) != 0 && !take("data")) return std::nullopt;
  // Leftover bytes or an odd digit count reject the frame.
  if (payload.ByteCount() != next || payload.HasOddDigit()) return std::nullopt;
  return request;
}

std::optional<Request> ReadRequest(const SentText& sent) {
  if (!sent.framed) return std::nullopt;
  const PayloadText payload = sent.Payload();
  const auto boardCommand = payload.Code();
  if (boardCommand == kBeginRoundBoardCommand) return ReadBeginRound(payload);
  if (boardCommand == kPassThroughBoardCommand) return ReadPassThrough(payload);
  return std::nullopt;
}

std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl != kEpcIsoControl) return std::nullopt;
  return std::string(ProtocolTitle(TraceProtocol::kEpc));
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  auto request = ReadRequest(sent);
  if (!request) return std::nullopt;
  return std::move(request->explanation);
}

// One group per time slot: nothing heard, a collision, or one tag's EPC.
Explanation ExplainRoundReply(std::string_view reply) {
  return ExplainSlotRound(
      reply, [](std::size_t slot) { return std::to_string(slot); },
      [](const AnswerGroup& tag) { return "EPC " + tag.digits; });
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = ReadRequest(sent);
  if (!request) return UnknownExplanation(reply);
  // A begin round is recognised by the default word that ReadBeginRound leaves in place.
  if (request->word == kBeginRoundWord) return ExplainRoundReply(reply);
  TagAnswer answer = ReadTagAnswer(reply);
  Explanation& explanation = answer.explanation;
  if (explanation.name == "no answer") {
    if (request->word == kCompleteResetWord) explanation.Note("Complete Reset is never answered");
    if (request->word == kDestroyWord) {
      // A Destroy that goes unanswered is read as no tag matching both the EPC ID and the
      // password.
      explanation.Note("no tag with this EPC ID and password");
    }
  }
  if (answer.data && !answer.data->empty()) explanation.Add("data", *answer.data);
  return std::move(explanation);
}

}  // namespace

const CommandDecoder& EpcDecoder() {
  // Static and built on the first call, with no board error meanings.
  static const CommandDecoder decoder{TraceProtocol::kEpc, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
