/*
 * Maps each TraceProtocol to its short name and display title through one table, and gathers the
 * nine decoders into one static list that the lookups search. The list's order matters:
 * SetUpOfIsoControl takes the first decoder with a protocol whose ISO-control meaning answers, and
 * DecoderOf takes the one with the given protocol.
 */
#include "decode/protocol_decoder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "decode/decoders.h"

namespace corvex::decode {
namespace {

struct ProtocolNames {
  TraceProtocol protocol;
  std::string_view name;
  std::string_view title;
};

constexpr std::array<ProtocolNames, 7> kProtocolNames = {{
    {TraceProtocol::k15693, "15693", "ISO 15693"},
    {TraceProtocol::k14443A, "14443A", "ISO 14443A"},
    {TraceProtocol::k14443B, "14443B", "ISO 14443B"},
    {TraceProtocol::kFelica, "FeliCa", "FeliCa"},
    {TraceProtocol::kBrisa, "Brisa", "Brisa"},
    {TraceProtocol::kEpc, "EPC", "EPC"},
    {TraceProtocol::kNfc, "NFC", "NFC"},
}};

const ProtocolNames& NamesOf(TraceProtocol protocol) {
  // The find result is dereferenced unchecked, so every TraceProtocol passed in must have a row in
  // the table.
  return *std::ranges::find(kProtocolNames, protocol, &ProtocolNames::protocol);
}

// ASCII only, and the lengths must match: "felica" finds kFelica, while "feli" finds nothing.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string_view ProtocolName(TraceProtocol protocol) { return NamesOf(protocol).name; }

std::string_view ProtocolTitle(TraceProtocol protocol) { return NamesOf(protocol).title; }

std::optional<TraceProtocol> ProtocolOfName(std::string_view name) {
  for (const ProtocolNames& names : kProtocolNames) {
    if (SameIgnoringCase(names.name, name)) return names.protocol;
  }
  return std::nullopt;
}

std::span<const CommandDecoder> CommandDecoders() {
  // Copies of each decoder, made once on first call. Digitest's decoder carries no protocol, so
  // DecoderOf and SetUpOfIsoControl never pick it.
  static const std::array<CommandDecoder, 9> decoders = {
      BoardDecoder(),  DigitestDecoder(), Iso15693Decoder(), Iso14443aDecoder(), Iso14443bDecoder(),
      FelicaDecoder(), BrisaDecoder(),    EpcDecoder(),      NfcDecoder(),
  };
  return decoders;
}

std::optional<IsoControlSetUp> SetUpOfIsoControl(unsigned isoControl) {
  for (const CommandDecoder& decoder : CommandDecoders()) {
    if (!decoder.protocol || decoder.isoControlMeaning == nullptr) continue;
    if (auto meaning = decoder.isoControlMeaning(isoControl)) {
      return IsoControlSetUp{*decoder.protocol, std::move(*meaning)};
    }
  }
  return std::nullopt;
}

const CommandDecoder& DecoderOf(TraceProtocol protocol) {
  const auto decoders = CommandDecoders();
  // Like NamesOf, it assumes a decoder with this protocol exists.
  return *std::ranges::find(decoders, std::optional(protocol), &CommandDecoder::protocol);
}

}  // namespace corvex::decode
