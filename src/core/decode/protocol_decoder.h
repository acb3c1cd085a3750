// The decoders of what goes to the board: the board's own commands (identification, chip power,
// registers, Digitest) and each protocol's requests, with what the board's answers to them say.
// The board passes every protocol's requests through the same commands, so one payload can read
// as several protocols' requests; the trace decoder follows the chip's set-ups to tell which one
// was meant.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "decode/explanation.h"
#include "decode/payload_text.h"

namespace corvex::decode {

enum class TraceProtocol { k15693, k14443A, k14443B, kFelica, kBrisa, kEpc, kNfc };

// "15693", "14443A", "14443B", "FeliCa", "Brisa", "EPC", "NFC": what --protocol takes.
std::string_view ProtocolName(TraceProtocol protocol);
// "ISO 15693", "ISO 14443A", "ISO 14443B", "FeliCa", "Brisa", "EPC", "NFC", as explanations
// name them.
std::string_view ProtocolTitle(TraceProtocol protocol);
// The protocol of a --protocol name (case does not matter); nothing for any other.
std::optional<TraceProtocol> ProtocolOfName(std::string_view name);

// What went to the board: a framed payload (its digits, the command code first), or a text
// written as it stands (unframed: the exit text "00F", Digitest's vectors).
struct SentText {
  std::string_view text;
  bool framed = true;

  [[nodiscard]] PayloadText Payload() const { return PayloadText(text); }
};

struct CommandDecoder {
  // Nothing: the board's own commands, whatever the chip is set up for.
  std::optional<TraceProtocol> protocol;
  // What writing `isoControl` to the ISO control register means when it sets the chip up for
  // this protocol ("ISO 15693, 1 out of 4, low data rate, one sub-carrier"); nothing otherwise.
  // Null for the board's own commands.
  std::optional<std::string> (*isoControlMeaning)(unsigned isoControl);
  // What `sent` asks for when this decoder's side sends it; nothing when it never sends such a
  // thing.
  std::optional<Explanation> (*explainRequest)(const SentText& sent);
  // What the board's `reply` to `sent` says: one reply as it came, brackets and line ends
  // included, never an error report "[x..]". `sent` is one that explainRequest named.
  Explanation (*explainReply)(const SentText& sent, std::string_view reply);
  // The meaning of the board's error report "[xNN]" to such a request, where one is known
  // (FeliCa's A1); may be null.
  std::optional<std::string> (*boardErrorMeaning)(unsigned code);
};

// What writing `isoControl` to the ISO control register sets the chip up for: the protocol that
// owns the value and what it means; nothing when no protocol owns it.
struct IsoControlSetUp {
  TraceProtocol protocol;
  std::string meaning;
};
std::optional<IsoControlSetUp> SetUpOfIsoControl(unsigned isoControl);

// The board's own commands first, then each protocol in the order of TraceProtocol.
std::span<const CommandDecoder> CommandDecoders();
const CommandDecoder& DecoderOf(TraceProtocol protocol);

}  // namespace corvex::decode
