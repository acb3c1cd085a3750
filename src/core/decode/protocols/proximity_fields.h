// What the ISO 14443 and FeliCa decoders share: the counting of a poll's answers, its empty
// slots and collisions, and the texts of the ISO 14443 frame sizes, bit rates and waiting times.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "decode/explanation.h"
#include "decode/payload_text.h"
#include "link/reply_groups.h"
#include "protocols/iso14443b/replies.h"

namespace corvex::decode::proximity {

inline constexpr std::string_view kRequestPassThrough = "18 request pass-through";

// "1 answer", "3 answers".
inline std::string CountOf(std::size_t count, std::string_view thing) {
  return std::to_string(count) + " " + std::string(thing) + (count == 1 ? "" : "s");
}

// "no card", "1 card", "3 cards".
inline std::string CardCount(std::size_t cards) {
  return cards == 0 ? "no card" : CountOf(cards, "card");
}

// Whether every byte of `bytes` reads: whole bytes of hexadecimal digits.
inline bool AllBytesRead(const PayloadText& bytes) {
  if (bytes.HasOddDigit()) return false;
  for (std::size_t i = 0; i < bytes.ByteCount(); ++i) {
    if (!bytes.Byte(i)) return false;
  }
  return true;
}

// A reply whose only group is empty: nothing answered the request.
inline bool IsEmptyReply(std::string_view reply) {
  const std::size_t open = reply.find('[');
  return open != std::string_view::npos && reply.substr(open).starts_with("[]") &&
         reply.find('[', open + 1) == std::string_view::npos;
}

inline Explanation NoAnswer() { return Explanation{"no answer", {}, {}, true}; }

// The first group of a reply, when it holds whole bytes; nothing otherwise.
inline std::optional<PayloadText> OneGroup(std::string_view reply) {
  const auto text = FirstBracketedText(reply);
  if (!text || text->empty() || !AllBytesRead(PayloadText(*text))) return std::nullopt;
  return PayloadText(*text);
}

// The slots of a poll's reply that brought nothing ("[]") and those in which cards answered at
// once ("[z"), added as fields when there are any; a reply of one empty group has none.
inline void AddSlots(Explanation& explanation, std::string_view reply) {
  if (IsEmptyReply(reply)) return;
  std::size_t empty = 0;
  std::size_t collisions = 0;
  for (std::size_t at = reply.find('['); at != std::string_view::npos;
       at = reply.find('[', at + 1)) {
    const char next = at + 1 < reply.size() ? reply[at + 1] : '\0';
    if (next == ']') ++empty;
    if (next == 'z' || next == 'Z') ++collisions;
  }
  if (empty != 0) explanation.Add("empty slots", std::to_string(empty));
  if (collisions != 0) explanation.Add("collisions", std::to_string(collisions));
}

// The largest frame of a frame size code (FSCI, FSDI, Max Frame): "8 (256 bytes)".
inline std::string FrameSize(unsigned code) {
  static constexpr std::array<unsigned, 13> kBytes = {16,  24,  32,  40,   48,   64,  96,
                                                      128, 256, 512, 1024, 2048, 4096};
  const std::string digit(1, HexByte(code & 0xFU)[1]);
  if (code >= kBytes.size()) return digit + " (RFU)";
  return digit + " (" + std::to_string(kBytes.at(code)) + " bytes)";
}

// The bit rates above 106 kbit/s that three bits offer (bit 0: 212, bit 1: 424, bit 2: 848).
inline std::string HigherBitRates(unsigned bits) {
  static constexpr std::array<std::string_view, 3> kRates = {"212", "424", "848"};
  std::string rates;
  for (std::size_t bit = 0; bit < kRates.size(); ++bit) {
    if ((bits & (1U << bit)) == 0) continue;
    if (!rates.empty()) rates += ", ";
    rates += kRates.at(bit);
  }
  return rates.empty() ? "106 kbit/s only" : rates + " kbit/s";
}

// The bit rate of a divisor index (0 to 3): "212 kbit/s".
inline std::string DivisorBitRate(unsigned index) {
  static constexpr std::array<std::string_view, 4> kRates = {"106", "212", "424", "848"};
  return std::string(kRates.at(index & 3U)) + " kbit/s";
}

// A waiting time integer (FWI, SFGI) with the time it gives, named `time`: "8 (FWT ~ 77.3 ms)";
// 15 is RFU.
inline std::string WaitingTime(unsigned integer, std::string_view time) {
  constexpr unsigned kRfu = 15;
  const std::string digit(1, HexByte(integer & 0xFU)[1]);
  if (integer >= kRfu) return digit + " (RFU)";
  return digit + " (" + std::string(time) + " " + FormatFWT(static_cast<int>(integer)) + ")";
}

inline std::string YesNo(bool yes) { return yes ? "yes" : "no"; }

}  // namespace corvex::decode::proximity
