/*
 * Reads one program line word by word for a module handler. It turns missing words and unknown
 * names into the shared messages, shown through ShowError. A handler calls Command first, then
 * FlagLine or SetLine, and each call continues from `cursor_` where the one before stopped.
 */
#include "script/line_reader.h"

#include <utility>

#include "log/log.h"
#include "script/module_commands.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Positions are the flag values.
constexpr std::array<std::string_view, 2> kFlagValues = {"0", "1"};

}  // namespace

int LineReader::Command(KeywordTable keywords) {
  std::string word;
  if (!Next(word, "command")) return kNoKeyword;
  // This is checked before Find, so a comment word returns quietly instead of being reported as an
  // invalid keyword.
  if (FindKeyword(word, keywords) == kCommentWord) return kCommentWord;
  return Find(word, keywords, kInvalidKeywordMessage);
}

bool LineReader::Next(std::string& word, std::string_view what) {
  std::string message;
  if (NextToken(cursor_, word, what, errorCount_, fileName_, lineNumber_, message) == 0) {
    return true;
  }
  // NextToken builds the message itself; it is shown only when no word came.
  ShowError(message);
  return false;
}

int LineReader::Find(const std::string& word, KeywordTable table, const char* pattern) const {
  const int index = FindKeyword(word, table);
  if (index < 0) ShowError(FormatText(pattern, word.c_str(), lineNumber_));
  return index;
}

std::optional<FlagOperands> LineReader::FlagLine(KeywordTable flagNames) {
  std::string name;
  std::string value;
  if (!Next(name, "flag")) return std::nullopt;
  const int flag = Find(name, flagNames, kInvalidFlagMessage);
  if (flag < 0 || !Next(value, "flag value")) return std::nullopt;
  const int flagValue = Find(value, kFlagValues, kInvalidFlagValueMessage);
  if (flagValue < 0) return std::nullopt;
  return FlagOperands{flag, flagValue};
}

std::optional<SetOperands> LineReader::SetLine(KeywordTable valueNames) {
  std::string name;
  std::string value;
  if (!Next(name, "set")) return std::nullopt;
  const int index = Find(name, valueNames, kInvalidDataMessage);
  if (index < 0 || !Next(value, "data value")) return std::nullopt;
  // The value is not checked here; HandleSetLine checks it against the rule for the name.
  return SetOperands{index, std::move(value)};
}

}  // namespace corvex
