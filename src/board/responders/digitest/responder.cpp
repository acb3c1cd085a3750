/*
 * Answers the host's side of the digital test board: the framed CC command and the unframed
 * pattern packets. CC takes turns, through the shared digitestListDue flag, between the ready text
 * and the signal list. A packet is split into lines, and each ':' line is stepped through the
 * circuit in arrival order, so counters and delay lines see the patterns in the order the host
 * sent them.
 */
#include "responders/digitest/responder.h"

#include <string_view>

#include "board_error.h"
#include "hex_text.h"

namespace corvex::board {
namespace {

constexpr std::string_view kReady = "test ready: digital test board";
constexpr std::string_view kListStart = "signals:";
constexpr std::string_view kEndTest = "$";

// Binary digit i of the text (most significant first) is slot i.
DigitalCircuit::Bits SlotBits(std::string_view digits) {
  DigitalCircuit::Bits bits = 0;
  std::size_t slot = 0;
  for (const char c : digits) {
    const int value = HexDigitValue(c);
    // Weights 8, 4, 2, 1 take the digit's bits most significant first, so "A" (1010) sets slots 0
    // and 2, giving 5; slots past 63 are dropped.
    for (int weight = 8; weight != 0; weight >>= 1, ++slot) {
      if ((value & weight) != 0 && slot < DigitalCircuit::kMaxSignals) {
        bits |= DigitalCircuit::Bits{1} << slot;
      }
    }
  }
  return bits;
}

std::string SlotDigits(DigitalCircuit::Bits bits, std::size_t count) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string digits(count, '0');
  // The reverse of SlotBits over count digits: bits 5 with count 1 adds 8 for slot 0 and 2 for
  // slot 2, giving "A".
  for (std::size_t d = 0; d < count; ++d) {
    int value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t slot = 4 * d + k;
      if (slot < DigitalCircuit::kMaxSignals && ((bits >> slot) & 1U) != 0) value |= 8 >> k;
    }
    digits[d] = kDigits[value];
  }
  return digits;
}

bool IsLineStart(char c) { return c == '.' || c == ':'; }

}  // namespace

Reply DigitestCommand::Handle(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                              BoardState& state) {
  if (!state.circuit.Present()) return ErrorReport(BoardError::kUnknownCommand);
  if (!params.empty()) return ErrorReport(BoardError::kBadParameters);
  // The first CC after a test starts or ends answers the ready text and sets the flag; the next
  // one sends the list and clears it.
  if (!state.digitestListDue) {
    state.digitestListDue = true;
    return std::string(kReady);
  }
  state.digitestListDue = false;
  std::string list(kListStart);
  const auto& signals = state.circuit.Signals();
  for (std::size_t i = 0; i < signals.size(); ++i) {
    if (i > 0) list += ',';
    list += signals[i];
  }
  return list + ';';
}

bool DigitestPackets::Accepts(std::string_view text) const {
  return text == kEndTest || (!text.empty() && IsLineStart(text.front()));
}

std::size_t DigitestPackets::CharsBeforeAnswer(std::string_view text) const {
  // Searching from 1 skips the first line's own start; for ":A5.00;" the '.' at 3 ends the first
  // line, so 4 characters must come first.
  const std::size_t firstLineEnd = text.find_first_of(".:;", 1);
  return firstLineEnd == std::string_view::npos ? text.size() : firstLineEnd + 1;
}

Reply DigitestPackets::Handle(std::string_view text, BoardState& state) {
  if (!state.circuit.Present()) return ErrorReport(BoardError::kUnknownCommand);
  if (text == kEndTest) {
    state.circuit.Restart();
    state.digitestListDue = false;
    return std::string(kEndTest);
  }
  if (!text.ends_with(';')) return ErrorReport(BoardError::kBadParameters);
  std::string answer;
  answer.reserve(text.size());
  std::string_view rest = text.substr(0, text.size() - 1);
  while (!rest.empty()) {
    const char start = rest.front();
    if (!IsLineStart(start)) return ErrorReport(BoardError::kBadParameters);
    rest.remove_prefix(1);
    // A line runs to the next '.' or ':' or to the end; an empty ':' line still steps the circuit
    // once with all inputs 0 and answers ":".
    const std::size_t end = std::min(rest.find_first_of(".:"), rest.size());
    const std::string_view digits = rest.substr(0, end);
    rest.remove_prefix(end);
    for (const char c : digits) {
      if (HexDigitValue(c) < 0) return ErrorReport(BoardError::kBadParameters);
    }
    answer += start;
    // Each answer line keeps its input line's digit count, so the whole answer matches the
    // packet's length.
    answer += start == '.' ? std::string(digits)
                           : SlotDigits(state.circuit.Step(SlotBits(digits)), digits.size());
  }
  return answer + ';';
}

}  // namespace corvex::board
