/*
 * Decodes Brisa frames sent to the board and the board's replies to them. ReadRequest is the one
 * parser. It accepts a framed SID poll (board command 34), or a pass-through (18) whose request
 * word names a code in kRequests. It builds both the explanation and the request code.
 * ExplainRequest keeps only the explanation. ExplainReply parses the sent text again to get the
 * code back, and the code chooses between the poll-reply reading and the tag-answer reading.
 * BrisaDecoder bundles these functions and has no board-error meanings.
 */
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "decode/decoders.h"
#include "decode/protocols/tag_answers.h"

namespace corvex::decode {
namespace {

constexpr unsigned kBrisaIsoControl = 0x13;

constexpr unsigned kSidPollBoardCommand = 0x34;
constexpr unsigned kPassThroughBoardCommand = 0x18;

// The request word: the command code times 8, plus 2 when addressed.
constexpr unsigned kCodeShift = 3;
// Of the word's low three bits, only this one may be set: ReadWord rejects a word with bit 0 or
// bit 2 set.
constexpr unsigned kAddressedBit = 0x02;

constexpr unsigned kSidPollCode = 0x0A;
constexpr unsigned kGetVersionCode = 0x03;
constexpr unsigned kGetBlockCode = 0x01;
constexpr unsigned kQuietCode = 0x0B;
constexpr unsigned kNoInfo = 0x00;
constexpr unsigned kInfo = 0x80;

constexpr std::size_t kWordBytes = 2;
// "34", the request word and whether the tags add their information.
constexpr std::size_t kSidPollBytes = 4;
// An addressed pass-through carries the tag's SID right after the word, as 8 hex digits.
constexpr std::size_t kSidBytes = 4;
// A poll's tag information: the number of blocks minus one and the block size.
constexpr std::size_t kInfoDigits = 4;

// Says which fields follow a pass-through's word. ReadPassThrough reads them in this order: the
// SID when addressed, then the block number, then the data, which takes every remaining byte.
enum Parameter : unsigned {
  kBlockNumber = 1U << 0,
  kData = 1U << 1,
};

struct RequestShape {
  unsigned code;
  std::string_view name;
  unsigned parameters;
};

// Pass-through requests are looked up here by code. SID poll is absent because it has its own
// board command, so a pass-through word with code 0A is rejected.
constexpr auto kRequests = std::to_array<RequestShape>({
    {kGetVersionCode, "Get Version", 0},
    {kGetBlockCode, "Get Block", kBlockNumber},
    {0x05, "Put Block", kBlockNumber | kData},
    {0x07, "Put Block Lock", kBlockNumber | kData},
    {0x08, "Lock Block", kBlockNumber},
    {kQuietCode, "Quiet", 0},
});

struct Request {
  Explanation explanation;
  // Defaults to the poll code, which ReadSidPoll leaves in place. ExplainReply tests it to send a
  // poll's reply to ExplainPollReply.
  unsigned code = kSidPollCode;
};

std::string Title(std::string_view name) {
  return std::string(ProtocolTitle(TraceProtocol::kBrisa)) + " " + std::string(name);
}

// The request word and what it asks: nothing when it is no command code times 8, plus 2 when
// addressed.
std::optional<std::pair<unsigned, bool>> ReadWord(const PayloadText& payload) {
  const auto high = payload.Byte(1);
  const auto low = payload.Byte(2);
  if (!high || !low) return std::nullopt;
  // Example: bytes 00 and 2A give word 002A, which is code 5 (Put Block), addressed. Word 0029
  // fails below because bit 0 is set.
  const unsigned word = (*high << 8U) | *low;
  if ((word & ((1U << kCodeShift) - 1) & ~kAddressedBit) != 0) return std::nullopt;
  return std::pair{word >> kCodeShift, (word & kAddressedBit) != 0};
}

std::string WordText(const PayloadText& payload, unsigned code, bool addressed) {
  return std::string(payload.Bytes(1, kWordBytes)) + " (command " + HexByte(code) +
         (addressed ? ", addressed)" : ", not addressed)");
}

std::optional<Request> ReadSidPoll(const PayloadText& payload) {
  const auto word = ReadWord(payload);
  const auto info = payload.Byte(3);
  if (!word || word->first != kSidPollCode || !info || (*info != kNoInfo && *info != kInfo) ||
      payload.Digits().size() != 2 * kSidPollBytes) {
    return std::nullopt;
  }
  Request request{Named(Title("SID poll"))};
  request.explanation.Add("board command", "34 SID poll")
      .Add("request word", WordText(payload, kSidPollCode, word->second))
      .Add("info", HexByte(*info) + (*info == kInfo ? " (tag information asked)" : " (SIDs only)"));
  return request;
}

std::optional<Request> ReadPassThrough(const PayloadText& payload) {
  const auto word = ReadWord(payload);
  // An odd digit count rejects the frame, because the data field below is taken as the remaining
  // digits.
  if (!word || payload.HasOddDigit()) return std::nullopt;
  const auto [code, addressed] = *word;
  const auto* shape = std::ranges::find(kRequests, code, &RequestShape::code);
  if (shape == kRequests.end()) return std::nullopt;
  Request request{Named(Title(shape->name)), code};
  Explanation& explanation = request.explanation;
  explanation.Add("board command", "18 request pass-through")
      .Add("request word", WordText(payload, code, addressed));
  // next counts payload bytes with the code included, so the first field after the word is byte 3.
  std::size_t next = 1 + kWordBytes;
  if (addressed) {
    const std::string_view sid = payload.Bytes(next, kSidBytes);
    if (sid.size() != 2 * kSidBytes || !IsHexBytes(sid)) return std::nullopt;
    explanation.Add("SID", std::string(sid));
    next += kSidBytes;
  }
  if ((shape->parameters & kBlockNumber) != 0) {
    const auto block = payload.Byte(next++);
    if (!block) return std::nullopt;
    explanation.Add("block number", HexByte(*block));
  }
  if ((shape->parameters & kData) != 0) {
    // Data takes all the remaining bytes, so next jumps to the end.
    if (!IsHexBytes(payload.Bytes(next))) return std::nullopt;
    explanation.Add("data", std::string(payload.Bytes(next)));
    next = payload.ByteCount();
  }
  // Bytes beyond the last field reject the frame. An addressed Get Block, 18 000A 11223344 07,
  // must end at byte 8, which is its ByteCount.
  if (payload.ByteCount() != next) return std::nullopt;
  return request;
}

std::optional<Request> ReadRequest(const SentText& sent) {
  // Unframed texts are never Brisa requests.
  if (!sent.framed) return std::nullopt;
  const PayloadText payload = sent.Payload();
  const auto boardCommand = payload.Code();
  if (boardCommand == kSidPollBoardCommand) return ReadSidPoll(payload);
  if (boardCommand == kPassThroughBoardCommand) return ReadPassThrough(payload);
  return std::nullopt;
}

std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl != kBrisaIsoControl) return std::nullopt;
  return std::string(ProtocolTitle(TraceProtocol::kBrisa));
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  auto request = ReadRequest(sent);
  if (!request) return std::nullopt;
  return std::move(request->explanation);
}

std::string CountText(std::string_view digits, unsigned add, std::string_view unit) {
  // The count is the value of the digits' one byte plus add, and unreadable digits count as 0.
  // Info 1F03 gives 1F (32 blocks) and 03 (3 bytes).
  const unsigned count = PayloadText(digits).Byte(0).value_or(0) + add;
  return std::string(digits) + " (" + std::to_string(count) + " " + std::string(unit) + ")";
}

// One group per tag heard: its SID, then its information when the poll asked for it.
Explanation ExplainPollReply(std::string_view reply) {
  // A reply that AnswerGroups cannot split is reported as unknown.
  const auto groups = AnswerGroups(reply);
  if (!groups) return UnknownExplanation(reply);
  Explanation explanation;
  std::size_t tags = 0;
  std::size_t collisions = 0;
  for (const AnswerGroup& group : *groups) {
    if (group.kind == AnswerGroup::Kind::kEmpty) continue;
    if (group.kind == AnswerGroup::Kind::kCollision) {
      ++collisions;
      explanation.Add("collision", "tags answered together");
      continue;
    }
    // One heard group whose digits are not one 8-digit SID makes the whole reply unknown rather
    // than partly decoded.
    if (group.digits.size() != 2 * kSidBytes) return UnknownExplanation(reply);
    ++tags;
    explanation.Add("SID", group.digits);
    // Four extra digits are read as the poll's tag information; any other extra text is shown as
    // it came.
    if (group.extra.size() == kInfoDigits) {
      const std::string_view info = group.extra;
      explanation.Add("number of blocks", CountText(info.substr(0, 2), 1, "blocks"))
          .Add("block size", CountText(info.substr(2), 0, "bytes"));
    } else if (!group.extra.empty()) {
      explanation.Add("information", group.extra);
    }
  }
  explanation.name = TagsFoundName(tags, collisions);
  return explanation;
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = ReadRequest(sent);
  if (!request) return UnknownExplanation(reply);
  // The sent text is parsed again to learn which request the reply answers, because a poll's reply
  // has its own group format.
  if (request->code == kSidPollCode) return ExplainPollReply(reply);
  TagAnswer answer = ReadTagAnswer(reply);
  Explanation& explanation = answer.explanation;
  // A missing answer to Quiet is expected, so it gets a note instead of standing as a bare no
  // answer.
  if (request->code == kQuietCode && explanation.name == "no answer") {
    explanation.Note("Quiet is never answered");
  }
  if (!answer.data || answer.data->empty()) return std::move(explanation);
  if (request->code == kGetVersionCode) {
    explanation.name = "version";
    explanation.Add("version", *answer.data);
  } else {
    // Requests other than Get Version and Get Block keep the name ReadTagAnswer gave, with the
    // data added.
    explanation.name = request->code == kGetBlockCode ? "block data" : explanation.name;
    explanation.Add("data", *answer.data);
  }
  return std::move(explanation);
}

}  // namespace

const CommandDecoder& BrisaDecoder() {
  // One static decoder, built on the first call, with no board error meanings.
  static const CommandDecoder decoder{TraceProtocol::kBrisa, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
