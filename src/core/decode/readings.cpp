/*
 * Reads each text sent to the board into one or more readings and explains the board's answers
 * under each reading. ReadSent tries, in turn, the forced protocol or the one SetUpTracker last
 * saw written, then the board's own command decoders, then every protocol decoder that can explain
 * the text. Each reading's decoder goes into a parallel vector, and ReadAnswer is later called
 * once per reply with one of those decoders.
 */
#include "decode/readings.h"

#include <string>

#include "link/reply_groups.h"

namespace corvex::decode {
namespace {

constexpr unsigned kRegisterWrite = 0x10;
constexpr unsigned kIsoControlAddress = 0x01;
constexpr std::string_view kDoneReply = "00";

// Joins the titles with commas and " or " before the last: three decoders give "A, B or C", one
// gives its title alone, none gives the empty string. Each decoder's protocol is dereferenced, so
// it must have one; ReadSent's candidates all do.
std::string ProtocolList(const std::vector<const CommandDecoder*>& decoders) {
  std::string list;
  for (std::size_t i = 0; i < decoders.size(); ++i) {
    if (i > 0) list += i + 1 == decoders.size() ? " or " : ", ";
    list += ProtocolTitle(*decoders[i]->protocol);
  }
  return list;
}

// Keeps the two vectors in step: the reading at index i of exchange.readings has its decoder at
// index i of decoders.
void AddReading(const CommandDecoder& decoder, Explanation request, DecodedExchange& exchange,
                std::vector<const CommandDecoder*>& decoders) {
  exchange.readings.push_back({decoder.protocol, std::move(request)});
  decoders.push_back(&decoder);
}

}  // namespace

void SetUpTracker::Follow(const SentText& sent) {
  if (!sent.framed) return;
  const PayloadText payload = sent.Payload();
  if (payload.Code() != kRegisterWrite) return;
  // From byte 1 on, the payload is read as address and value pairs (1,2), (3,4) and so on. The
  // bound keeps a value byte after each address, so a 6-byte payload yields two pairs and leaves
  // byte 5 unread.
  for (std::size_t address = 1; address + 1 < payload.ByteCount(); address += 2) {
    if (payload.Byte(address) != kIsoControlAddress) continue;
    if (const auto value = payload.Byte(address + 1)) {
      const auto setUp = SetUpOfIsoControl(*value);
      // A later write in the same payload overrides an earlier one, and a value that names no
      // set-up clears the protocol instead of keeping the old one.
      current_ = setUp ? std::optional(setUp->protocol) : std::nullopt;
    }
  }
}

void ReadSent(const SentText& sent, std::optional<TraceProtocol> forced,
              const SetUpTracker& tracker, DecodedExchange& exchange,
              std::vector<const CommandDecoder*>& decoders) {
  // The protocol the chip is set up for reads first: NFC names its own register writes and
  // texts that the board's commands would name more plainly.
  const std::optional<TraceProtocol> setUp = forced ? forced : tracker.Current();
  if (setUp) {
    const CommandDecoder& decoder = DecoderOf(*setUp);
    if (auto request = decoder.explainRequest(sent)) {
      AddReading(decoder, std::move(*request), exchange, decoders);
      return;
    }
  }
  for (const CommandDecoder& decoder : CommandDecoders()) {
    if (decoder.protocol) continue;
    if (auto request = decoder.explainRequest(sent)) {
      AddReading(decoder, std::move(*request), exchange, decoders);
      return;
    }
  }
  std::vector<const CommandDecoder*> candidates;
  std::vector<Explanation> requests;
  for (const CommandDecoder& decoder : CommandDecoders()) {
    if (!decoder.protocol) continue;
    if (auto request = decoder.explainRequest(sent)) {
      candidates.push_back(&decoder);
      requests.push_back(std::move(*request));
    }
  }
  // A nullptr decoder keeps the two vectors the same length; ReadAnswer then reads the answers
  // without a decoder.
  if (candidates.empty()) {
    exchange.readings.push_back({std::nullopt, UnknownExplanation(sent.text)});
    decoders.push_back(nullptr);
    return;
  }
  // The note tells a set-up whose decoder refused the text apart from a file that never showed a
  // set-up. A single candidate gets no note.
  if (candidates.size() > 1) {
    exchange.protocolNote =
        setUp ? "the chip is set up for " + std::string(ProtocolTitle(*setUp)) +
                    ", which sends no such request; it could be a request of " +
                    ProtocolList(candidates)
              : "the protocol's set-up is not in the file; it could be a request of " +
                    ProtocolList(candidates) + " (--protocol names the protocol)";
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    AddReading(*candidates[i], std::move(requests[i]), exchange, decoders);
  }
}

// Checks run in a fixed order: a time-out; then a board error report, whatever the decoder; then
// the decoder; then, with no decoder, a bracketed "00" as done; anything else is unknown. A late
// reply keeps its explanation and gets a note.
Explanation ReadAnswer(const CommandDecoder* decoder, const SentText& sent, ReplyKind kind,
                       std::string_view text) {
  if (kind == ReplyKind::kTimeout) return Explanation{"no reply", {}, {}, true};
  Explanation answer;
  if (const auto code = FirmwareErrorCode(text)) {
    answer = Explanation{"board error report", {}, {}, true};
    answer.Add("code", "x" + HexByte(*code));
    if (decoder != nullptr && decoder->boardErrorMeaning != nullptr) {
      if (auto meaning = decoder->boardErrorMeaning(*code)) answer.Note(std::move(*meaning));
    }
  } else if (decoder != nullptr) {
    answer = decoder->explainReply(sent, text);
  } else if (FirstBracketedText(text) == kDoneReply) {
    answer = Explanation{"done", {}, {}, true};
  } else {
    answer = UnknownExplanation(text);
  }
  if (kind == ReplyKind::kLate) answer.Note("came after its read gave up, and was dropped");
  return answer;
}

}  // namespace corvex::decode
