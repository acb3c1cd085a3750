/*
 * Implements the Digitest pattern-file format as stateless functions: sorting a line by its first
 * non-blank character, converting between hexadecimal text and per-signal bit sets, splitting
 * signal names, and parsing "#>>" directives and tolerance lists. A caller first classifies a
 * line, then hands its text to BitsFromHex, SplitSignalNames, ParseDirective or ParseTolerances
 * according to the kind. Every returned string_view is a slice of the caller's line, so it is
 * valid only while that line's storage lives.
 */
#include "digitest/digitest_format.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/blanks.h"
#include "text/format_text.h"

namespace corvex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 marks any character that is not a hexadecimal digit; BitsFromHex skips such characters and
// HexDigitCount leaves them out of its count.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '#' starts a comment to the end of the line.
std::string_view CutComment(std::string_view text) {
  // Any '#' cuts the line, even one inside pattern text.
  const std::size_t hash = text.find('#');
  return TrimTrailingBlanks(hash == std::string_view::npos ? text : text.substr(0, hash),
                            IsBlankInLine);
}

constexpr std::string_view kDirectiveStart = "#>>";
constexpr std::string_view kIncludeWord = ">include";

// Tolerances beyond this many patterns reach past any file; they are held at it.
constexpr long kMaxToleranceValue = 1'000'000'000;

// A decimal number at the front of `cursor` (which must start with a digit), advanced past it.
int TakeNumber(std::string_view& cursor) {
  long value = 0;
  while (!cursor.empty() && IsDigit(cursor.front())) {
    // Each step is held at kMaxToleranceValue, so a longer number reads as that value.
    value = std::min(kMaxToleranceValue, value * 10 + (cursor.front() - '0'));
    cursor.remove_prefix(1);
  }
  return static_cast<int>(value);
}

// Takes the leading run of non-blank characters. The result is empty if the cursor starts with a
// blank, which is why callers skip blanks first.
std::string_view TakeWordUpToBlank(std::string_view& cursor) {
  std::size_t end = 0;
  while (end < cursor.size() && !IsBlankInLine(cursor[end])) ++end;
  const std::string_view word = cursor.substr(0, end);
  cursor.remove_prefix(end);
  return word;
}

}  // namespace

PatternLine ClassifyPatternLine(std::string_view line) {
  const std::string_view text = SkipBlanks(line, IsBlankInLine);
  // Comment lines are tested before CutComment runs, so the whole comment text is kept for copying
  // to the output.
  if (text.starts_with('#')) {
    return {
        text.starts_with(kDirectiveStart) ? PatternLineKind::kDirective : PatternLineKind::kComment,
        TrimTrailingBlanks(text, IsBlankInLine)};
  }
  const std::string_view content = CutComment(text);
  // An empty line, or one holding only a comment after its content, is skipped.
  if (content.empty()) return {PatternLineKind::kSkip, content};
  const char first = content.front();
  switch (first) {
    case '>':
      // Only the exact word ">include" counts; any other '>' line is invalid. The name after it
      // may come out empty.
      if (content.starts_with(kIncludeWord)) {
        return {PatternLineKind::kInclude,
                TrimBlanks(content.substr(kIncludeWord.size()), IsBlankInLine)};
      }
      return {PatternLineKind::kInvalid, content};
    case ':':
      return {PatternLineKind::kNames, TrimBlanks(content.substr(1), IsBlankInLine)};
    case '.':
      return {PatternLineKind::kPinTypes, TrimBlanks(content.substr(1), IsBlankInLine)};
    case ',':
      return {PatternLineKind::kMask, TrimBlanks(content.substr(1), IsBlankInLine)};
    case '$':
      return {PatternLineKind::kBodyEnd, TrimBlanks(content.substr(1), IsBlankInLine)};
    default:
      break;
  }
  // Only upper-case letters start a pattern: "3a" is a pattern, but "a3" is invalid, even though
  // BitsFromHex accepts lower case.
  if (IsDigit(first) || (first >= 'A' && first <= 'F')) return {PatternLineKind::kPattern, content};
  return {PatternLineKind::kInvalid, content};
}

Bits BitsFromHex(std::string_view hexText) {
  Bits bits = 0;
  std::size_t signal = 0;
  for (const char c : hexText) {
    const int value = HexValue(c);
    if (value < 0) continue;
    // Weights 8, 4, 2, 1 give each digit's most significant binary digit the lowest signal index.
    // For example, "A" (1010) sets signals 0 and 2, giving 5. Digits past the sixteenth are read
    // but set nothing.
    for (int weight = 8; weight != 0 && signal < kMaxDigitestSignals; weight >>= 1, ++signal) {
      if ((value & weight) != 0) bits |= Bits{1} << signal;
    }
  }
  return bits;
}

std::size_t HexDigitCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; }));
}

std::string HexFromBits(Bits bits, std::size_t digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string hex(digits, '0');
  // This is the inverse of BitsFromHex: HexFromBits(5, 1) gives "A". Digits covering signals past
  // 63 come out '0'.
  for (std::size_t digit = 0; digit < digits; ++digit) {
    int value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t signal = digit * 4 + k;
      if (signal < kMaxDigitestSignals && ((bits >> signal) & 1U) != 0) value |= 8 >> k;
    }
    hex[digit] = kDigits[value];
  }
  return hex;
}

std::vector<std::string> SplitSignalNames(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (true) {
    // "a, b;;c" gives "a", "b", "", "c", and an empty text gives one empty name.
    const std::size_t end = text.find_first_of(",;", start);
    names.emplace_back(TrimBlanks(
        text.substr(start, end == std::string_view::npos ? end : end - start), IsBlankInLine));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

Directive ParseDirective(std::string_view commentLine) {
  struct Keyword {
    std::string_view keyword;
    DirectiveKind kind;
  };
  static constexpr std::array<Keyword, 4> kKeywords = {
      {{"Debug:", DirectiveKind::kDebug},
       {"Timestep:", DirectiveKind::kTimestep},
       {"Title:", DirectiveKind::kTitle},
       {"Tolerances:", DirectiveKind::kTolerances}}};
  std::string_view rest = commentLine;
  // The "#>>" prefix is optional, so a bare "Title: x" also parses.
  if (rest.starts_with(kDirectiveStart)) rest.remove_prefix(kDirectiveStart.size());
  rest = SkipBlanks(rest, IsBlankInLine);
  for (const auto& entry : kKeywords) {
    // Matching is by prefix, and the first keyword that matches wins.
    if (rest.starts_with(entry.keyword)) {
      return {entry.kind, TrimBlanks(rest.substr(entry.keyword.size()), IsBlankInLine)};
    }
  }
  return {DirectiveKind::kInvalid, rest};
}

std::optional<std::vector<Tolerance>> ParseTolerances(std::string_view list,
                                                      const std::vector<std::string>& names,
                                                      std::string& error) {
  // A name never listed keeps 0:0.
  std::vector<Tolerance> tolerances(names.size());
  std::vector<bool> named(names.size(), false);
  const auto fail = [&](std::string message) {
    error = std::move(message);
    return std::nullopt;
  };
  std::string_view cursor = SkipBlanks(list, IsBlankInLine);
  while (!cursor.empty()) {
    if (!IsDigit(cursor.front()))
      return fail(FormatText(kDigitExpectedMessage, std::string(cursor).c_str()));
    Tolerance group;
    // "N" means N patterns both ways; "N:M" means N before and M after.
    group.before = TakeNumber(cursor);
    group.after = group.before;
    if (cursor.starts_with(':')) {
      cursor.remove_prefix(1);
      if (cursor.empty() || !IsDigit(cursor.front()))
        return fail(FormatText(kDigitExpectedMessage, std::string(cursor).c_str()));
      group.after = TakeNumber(cursor);
    }
    // A number must be followed by a blank or the end of the list.
    if (!cursor.empty() && !IsBlankInLine(cursor.front()))
      return fail(FormatText(kSpaceExpectedMessage, std::string(cursor).c_str()));
    cursor = SkipBlanks(cursor, IsBlankInLine);
    bool anyName = false;
    // Names run until a token starting with a digit, which begins the next group. For this reason
    // a signal whose name starts with a digit can never be given a tolerance.
    while (!cursor.empty() && !IsDigit(cursor.front())) {
      const std::string_view name = TakeWordUpToBlank(cursor);
      const auto found = std::find(names.begin(), names.end(), name);
      if (found == names.end())
        return fail(FormatText(kUnexpectedToleranceSignalMessage, std::string(name).c_str()));
      const auto index = static_cast<std::size_t>(found - names.begin());
      // A name listed in two groups takes the later group's values.
      tolerances[index] = group;
      named[index] = true;
      anyName = true;
      cursor = SkipBlanks(cursor, IsBlankInLine);
    }
    if (anyName) continue;
    // A group without names must end the list. With names A, B, C, the list "2:1 A B 3" gives A
    // and B 2:1 and gives C 3:3.
    if (!cursor.empty())
      return fail(FormatText(kSignalNameExpectedMessage, std::string(cursor).c_str()));
    // A last group without names: every signal not named so far.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!named[i]) tolerances[i] = group;
    }
  }
  return tolerances;
}

}  // namespace corvex
