#include "script/tokens.h"

#include <string>
#include <utility>

#include "link/hex_field.h"
#include "text/blanks.h"
#include "text/format_text.h"

namespace corvex {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Words are separated by blanks and commas alike, however many of them stand together.
std::string_view SkipSeparators(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsWordSeparator(text[start])) ++start;
  return text.substr(start);
}

// The word at the front of `text`, which begins after any separators; it ends at the next
// separator, which stays in `text`.
std::string_view SplitWord(std::string_view& text) {
  std::size_t length = 0;
  while (length < text.size() && !IsWordSeparator(text[length])) ++length;
  const std::string_view word = text.substr(0, length);
  text.remove_prefix(length);
  return word;
}

// Replies may carry anything between their brackets; a pair is worth the hexadecimal digits it
// starts with, and nothing when it starts with none.
unsigned PairValue(std::string_view text, std::size_t position) {
  return ParseHexNumber(text.substr(position, 2)).value_or(0);
}

unsigned Combine(unsigned targetValue, unsigned maskValue, char op) {
  switch (op) {
    case '|':
      return targetValue | maskValue;
    case '&':
      return targetValue & maskValue;
    default:
      return targetValue ^ maskValue;
  }
}

}  // namespace

bool IsWordSeparator(char c) { return IsBlank(c) || c == ','; }

int FindKeyword(std::string_view word, KeywordTable table) {
  if (!word.empty() && word.front() == '#') return kCommentWord;
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index] == word) return static_cast<int>(index);
  }
  return kNoKeyword;
}

int NextToken(std::string_view& cursor, std::string& token, std::string_view what, int& errorCount,
              std::string_view fileName, int lineNumber, std::string& message) {
  cursor = SkipSeparators(cursor);
  if (cursor.empty()) {
    message = FormatText(kShortTokenMessage, std::string(what).c_str(),
                         std::string(fileName).c_str(), lineNumber);
    ++errorCount;
    return 1;
  }
  if (IsQuote(cursor.front())) {
    cursor.remove_prefix(1);
    std::size_t length = 0;
    while (length < cursor.size() && !IsQuote(cursor[length])) ++length;
    token = cursor.substr(0, length);
    cursor.remove_prefix(length < cursor.size() ? length + 1 : length);
    return 0;
  }
  token = SplitWord(cursor);
  return 0;
}

int TakeWord(std::string_view& cursor, std::string& word) {
  std::string_view rest = SkipSeparators(cursor);
  if (rest.empty()) return 1;
  word = SplitWord(rest);
  cursor = rest;
  return 0;
}

int CombineHex(std::string& target, std::string_view mask, char op) {
  std::string result;
  std::size_t position = 0;
  for (; position + 2 <= target.size() && position + 2 <= mask.size(); position += 2) {
    result +=
        FormatText("%2.2X", Combine(PairValue(target, position), PairValue(mask, position), op));
  }
  result.append(target, position);
  if (result.size() > kCombinedHexCapacity) result.resize(kCombinedHexCapacity);
  target = std::move(result);
  return 0;
}

}  // namespace corvex
