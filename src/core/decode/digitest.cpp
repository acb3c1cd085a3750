/*
 * Decodes the Digitest traffic: the signal-list request sent framed, the end-of-test text, and
 * unframed packets of pin-type and pattern lines closed by ';'. The request and reply explainers
 * pick the same case from the SentText, so a reply is read in light of what was sent. Packets from
 * both sides are split by PacketLines, and the reply's lines are checked against the sent ones by
 * position. DigitestDecoder offers both explainers through one static CommandDecoder.
 */
#include "digitest/digitest.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decoders.h"
#include "digitest/digitest_format.h"
#include "text/format_text.h"

namespace corvex::decode {
namespace {

constexpr std::string_view kTitle = "Digitest";
constexpr char kPinTypesStart = '.';
constexpr char kPatternStart = ':';
constexpr char kPacketEnd = ';';
constexpr char kListEnd = ';';

// A known explanation with only a name; PacketReply fills the name in last, once its counts are
// known.
Explanation Named(std::string name) { return Explanation{std::move(name), {}, {}, true}; }

// Upper case only, so lower-case hex makes text no packet.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// One line of a packet: pin types ('.') or a pattern (':'), its digits in the board's slot order.
struct PacketLine {
  bool pinTypes = false;
  std::string_view digits;
};

// The lines of a packet "." or ":" + digits ..., ended by ";" (which `text` no longer holds);
// nothing when it is not one.
std::optional<std::vector<PacketLine>> PacketLines(std::string_view text) {
  std::vector<PacketLine> lines;
  while (!text.empty()) {
    const char start = text.front();
    if (start != kPinTypesStart && start != kPatternStart) return std::nullopt;
    text.remove_prefix(1);
    // With no later '.' or ':', find_first_of gives npos and the min turns it into the rest of the
    // text.
    const std::size_t end = std::min(text.find_first_of(".:"), text.size());
    const std::string_view digits = text.substr(0, end);
    if (!std::ranges::all_of(digits, IsHexDigit)) return std::nullopt;
    lines.push_back({start == kPinTypesStart, digits});
    text.remove_prefix(end);
  }
  return lines;
}

std::optional<std::vector<PacketLine>> SentPacket(const SentText& sent) {
  // Framed text is never a packet, and something must come before the closing ';'.
  if (sent.framed || sent.text.size() < 2 || sent.text.back() != kPacketEnd) return std::nullopt;
  return PacketLines(sent.text.substr(0, sent.text.size() - 1));
}

std::string Patterns(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " pattern" : " patterns");
}

std::string LineName(std::size_t index) { return "line " + std::to_string(index + 1); }

std::string LineText(const PacketLine& line) {
  return std::string(line.pinTypes ? "pin types " : "pattern ") +
         (line.digits.empty() ? std::string("(no slots)") : std::string(line.digits));
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  if (sent.framed) {
    if (sent.text != kSignalListCommand) return std::nullopt;
    Explanation request = Named(std::string(kTitle) + " signal list");
    request.Add("board command", std::string(kSignalListCommand) + " Digitest");
    return request;
  }
  if (sent.text == kEndTestText) return Named(std::string(kTitle) + " end of test");
  const auto lines = SentPacket(sent);
  if (!lines || lines->empty()) return std::nullopt;
  Explanation request = Named(std::string(kTitle) + " packet");
  // For ".0F:A5:A4;" the summary is "3 (2 patterns)", then one field per line.
  const auto patterns =
      std::ranges::count_if(*lines, [](const PacketLine& l) { return !l.pinTypes; });
  request.Add("lines", std::to_string(lines->size()) + " (" +
                           Patterns(static_cast<std::size_t>(patterns)) + ")");
  for (std::size_t i = 0; i < lines->size(); ++i) request.Add(LineName(i), LineText((*lines)[i]));
  return request;
}

std::string WithoutLineEnds(std::string_view reply) {
  std::string flat;
  std::ranges::copy_if(reply, std::back_inserter(flat),
                       [](char c) { return c != '\r' && c != '\n'; });
  return flat;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "test ready: ..." while the board gets ready; then its signals after ":", up to ";".
Explanation SignalListReply(std::string_view reply) {
  // CR and LF are dropped everywhere, so a reply spread over several lines reads as one. The ready
  // marker wins over a list, and the spaces-trimmed text after it names the board.
  const std::string flat = WithoutLineEnds(reply);
  const std::size_t ready = flat.find(kTestReadyText);
  if (ready != std::string::npos) {
    Explanation answer = Named("test ready");
    const std::string_view board =
        Trimmed(std::string_view(flat).substr(ready + kTestReadyText.size()));
    if (!board.empty()) answer.Add("board", std::string(board));
    answer.Note("asked again until the signal list comes");
    return answer;
  }
  // A list runs from the first ':' to the first ';' or the end; an empty list gives no slots and
  // is never split.
  const std::size_t colon = flat.find(':');
  if (colon == std::string::npos) return UnknownExplanation(reply);
  std::string_view list = std::string_view(flat).substr(colon + 1);
  list = list.substr(0, std::min(list.find(kListEnd), list.size()));
  const std::vector<std::string> names =
      list.empty() ? std::vector<std::string>() : SplitSignalNames(list);
  const auto empty = std::ranges::count_if(names, [](const std::string& n) { return n.empty(); });
  Explanation answer = Named("signal list");
  answer.Add("slots", FormatText("%zu (%td empty)", names.size(), empty));
  for (std::size_t i = 0; i < names.size(); ++i) {
    answer.Add("slot " + std::to_string(i + 1), names[i].empty() ? "(empty)" : names[i]);
  }
  if (names.size() > kMaxDigitestSignals) answer.Note(std::string(kTooManyRequestedMessage));
  return answer;
}

// The slots (from 1) whose bits differ between two patterns of the same length: "slot 8
// differs", "slots 2, 8 differ".
std::string DifferingSlots(std::string_view sent, std::string_view returned) {
  // Slot 1 is bit 0 of the XOR, and only the first kMaxDigitestSignals bits are looked at; with
  // bits 1 and 7 set the text is "slots 2, 8 differ".
  const Bits differences = BitsFromHex(sent) ^ BitsFromHex(returned);
  std::string slots;
  int count = 0;
  for (std::size_t slot = 0; slot < kMaxDigitestSignals; ++slot) {
    if (((differences >> slot) & 1U) == 0) continue;
    slots += count++ == 0 ? "" : ", ";
    slots += std::to_string(slot + 1);
  }
  return (count == 1 ? "slot " : "slots ") + slots + (count == 1 ? " differs" : " differ");
}

// The circuit's answer has the packet's layout: pin types as sent, each pattern as driven.
// The run takes the answer only when it is as long as the packet.
Explanation PacketReply(std::string_view sentText, const std::vector<PacketLine>& sent,
                        std::string_view reply) {
  const std::string flat = WithoutLineEnds(reply);
  if (flat.empty() || flat.back() != kPacketEnd) return UnknownExplanation(reply);
  const auto answered = PacketLines(std::string_view(flat).substr(0, flat.size() - 1));
  if (!answered) return UnknownExplanation(reply);
  Explanation answer = Named("");
  std::size_t patterns = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < answered->size(); ++i) {
    const PacketLine& line = (*answered)[i];
    // A sent line is compared only at the same position, with the same kind and the same digit
    // count; other lines get no remark.
    const bool matches = i < sent.size() && sent[i].pinTypes == line.pinTypes &&
                         sent[i].digits.size() == line.digits.size();
    std::string value = LineText(line);
    if (matches && !line.pinTypes && sent[i].digits != line.digits) {
      ++differing;
      value += " (sent " + std::string(sent[i].digits) + "; " +
               DifferingSlots(sent[i].digits, line.digits) + ")";
    } else if (matches) {
      value += " (as sent)";
    }
    patterns += line.pinTypes ? 0 : 1;
    answer.Add(LineName(i), value);
  }
  // E.g. two patterns with one changed gives "2 patterns, 1 differs".
  answer.name =
      Patterns(patterns) +
      (differing == 0 ? ", as sent"
                      : FormatText(", %zu %s", differing, differing == 1 ? "differs" : "differ"));
  if (differing != 0) answer.Note("the run compares them under its masks and tolerances");
  // The flattened reply, ';' included, must be as long as the sent text and have as many lines.
  if (flat.size() != sentText.size() || answered->size() != sent.size()) {
    answer.Note("not the packet's layout: the run takes none of its patterns as answered");
  }
  return answer;
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  // A framed request expects a signal list, the end-of-test text expects itself back, and a packet
  // expects a packet; other sent text leaves the reply unknown.
  if (sent.framed) return SignalListReply(reply);
  if (sent.text == kEndTestText) {
    if (WithoutLineEnds(reply) == kEndTestText) return Named("test ended");
    return UnknownExplanation(reply);
  }
  const auto lines = SentPacket(sent);
  if (!lines) return UnknownExplanation(reply);
  return PacketReply(sent.text, *lines, reply);
}

}  // namespace

const CommandDecoder& DigitestDecoder() {
  // Built once on first call, with no protocol and the other hooks null.
  static const CommandDecoder decoder{std::nullopt, nullptr, ExplainRequest, ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
