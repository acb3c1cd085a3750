/*
 * Checks the board's last reply against the values a program's check line expects and collects
 * failure messages without counting or showing them. BlockCursor walks the bracketed blocks one at
 * a time. CheckBlocksInOrder pairs each block with one expected word. CheckEachValue and
 * CheckAnyValue search the whole reply for "[value]" through Contains. Each check fills one
 * CheckOutcome, and it fails exactly when it has messages, except the length check, which has
 * none.
 */
#include "runner/reply_checks.h"

#include <cstdlib>
#include <optional>

#include "script/tokens.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Collects words until TakeWord returns non-zero, so empty text gives an empty list.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  while (TakeWord(text, word) == 0) words.push_back(word);
  return words;
}

// The reply's blocks one after the other, the empty ones skipped.
class BlockCursor {
 public:
  explicit BlockCursor(std::string_view reply) : rest_(reply) {}

  // Example: for "[]x[AB][C" it returns "AB", then "C" (unclosed, so the end of the reply closes
  // it), then nothing. An unclosed "[" at the very end returns an empty block, not nothing.
  std::optional<std::string_view> Next() {
    while (true) {
      const std::size_t open = rest_.find('[');
      if (open == std::string_view::npos) return std::nullopt;
      rest_.remove_prefix(open + 1);
      const std::size_t close = rest_.find(']');
      // An unclosed block runs to the end of the reply and is the last one.
      const std::string_view block = rest_.substr(0, close);
      // Without a closing ']' the whole rest is consumed, so the next call finds no '[' and ends
      // the walk.
      rest_.remove_prefix(close == std::string_view::npos ? rest_.size() : close + 1);
      if (!block.empty() || close == std::string_view::npos) return block;
    }
  }

 private:
  std::string_view rest_;
};

std::string Expected(const FailureWording& wording, const std::string& value) {
  return FormatText(kValueExpectedMessage, std::string(wording.prefix).c_str(),
                    std::string(wording.errorString).c_str(), value.c_str());
}

// Searches the raw reply, so unlike BlockCursor an empty value matches an empty "[]" block.
bool Contains(std::string_view reply, const std::string& value) {
  return reply.find("[" + value + "]") != std::string_view::npos;
}

// "%" + length: the first block's length, without a message.
CheckOutcome CheckLength(std::string_view reply, std::string_view lengthText) {
  // std::strtol gives 0 for text with no number, so "%x" expects an empty first block.
  const long length = std::strtol(std::string(lengthText).c_str(), nullptr, 10);
  const std::size_t open = reply.find('[');
  // Only the first '[' counts, even an empty "[]"; a reply with no closing ']' after it fails.
  const std::size_t close = open == std::string_view::npos ? open : reply.find(']', open);
  CheckOutcome outcome;
  // Example: "[ABCD]" gives open 0 and close 5, so the length is 5 - 0 - 1 = 4.
  outcome.failed = close == std::string_view::npos || static_cast<long>(close - open - 1) != length;
  return outcome;
}

}  // namespace

CheckOutcome CheckBlocksInOrder(std::string_view reply, std::string_view operands,
                                const FailureWording& wording) {
  std::string first;
  std::string_view rest = operands;
  // Only a first word starting with '%' chooses the length check; the rest of the operands is
  // ignored.
  if (TakeWord(rest, first) == 0 && first.starts_with('%')) {
    return CheckLength(reply, std::string_view(first).substr(1));
  }
  std::string mask;
  char op = 0;
  std::string_view expectedText = operands;
  // The operator is searched for in all of the operands. Example: "0F & 0A 0B" gives mask "0F",
  // operator '&' and expected words "0A" and "0B".
  const std::size_t opAt = operands.find_first_of("|&^");
  if (opAt != std::string_view::npos) {
    std::string_view maskText = operands.substr(0, opAt);
    TakeWord(maskText, mask);
    op = operands[opAt];
    expectedText = operands.substr(opAt + 1);
  }

  CheckOutcome outcome;
  BlockCursor blocks(reply);
  int position = 0;
  for (const std::string& expected : Words(expectedText)) {
    // A block is taken even for "*", so "*" uses up the block at its position and the next word
    // meets the block after it.
    const std::optional<std::string_view> block = blocks.Next();
    if (expected == "*") {
      ++position;
      continue;
    }
    if (!block) {
      outcome.messages.push_back(Expected(wording, expected));
    } else {
      std::string value(*block);
      if (op != 0) CombineHex(value, mask, op);
      if (value != expected) {
        outcome.messages.push_back(FormatText(
            kBlockDiffersMessage, std::string(wording.prefix).c_str(),
            std::string(wording.errorString).c_str(), value.c_str(), expected.c_str(), position));
      }
    }
    // Position counts expected words from 0, and "*" words are included.
    ++position;
  }
  outcome.failed = !outcome.messages.empty();
  return outcome;
}

CheckOutcome CheckEachValue(std::string_view reply, std::string_view operands,
                            const FailureWording& wording) {
  CheckOutcome outcome;
  for (const std::string& value : Words(operands)) {
    if (!Contains(reply, value)) outcome.messages.push_back(Expected(wording, value));
  }
  outcome.failed = !outcome.messages.empty();
  return outcome;
}

CheckOutcome CheckAnyValue(std::string_view reply, std::string_view operands,
                           const FailureWording& wording) {
  CheckOutcome outcome;
  const std::vector<std::string> alternatives = Words(operands);
  for (const std::string& value : alternatives) {
    // "-" searches for "[]". The first alternative found ends the check with no failure.
    if (Contains(reply, value == "-" ? std::string() : value)) return outcome;
  }
  outcome.failed = true;
  // Only the last alternative is named. Empty operands fail with no message.
  if (!alternatives.empty()) outcome.messages.push_back(Expected(wording, alternatives.back()));
  return outcome;
}

}  // namespace corvex
