#include "script/line_reader.h"

#include "log/log.h"
#include "script/module_table.h"
#include "text/format_text.h"

namespace corvex {

bool LineReader::Next(std::string& word, std::string_view what) {
  std::string message;
  if (NextToken(cursor_, word, what, errorCount_, fileName_, lineNumber_, message) == 0) {
    return true;
  }
  ShowError(message);
  return false;
}

int LineReader::Find(const std::string& word, KeywordTable table, const char* pattern) const {
  const int index = FindKeyword(word, table);
  if (index < 0) ShowError(FormatText(pattern, word.c_str(), lineNumber_));
  return index;
}

int LineReader::ReadCommand(KeywordTable keywords) {
  std::string word;
  if (!Next(word, "command")) return -1;
  if (FindKeyword(word, keywords) == kCommentLine) return kCommentLine;
  return Find(word, keywords, kInvalidKeywordMessage);
}

int LineReader::ReadSet(KeywordTable names, std::string& value, int& halfPower) {
  std::string name;
  if (!Next(name, "set")) return -1;
  const int index = Find(name, names, kInvalidDataMessage);
  if (index < 0 || !Next(value, "data value")) return -1;
  if (name == kPowerDataName) {
    halfPower = Find(value, kPowerOptions, kInvalidPowerMessage);
    if (halfPower < 0) return -1;
  }
  return index;
}

}  // namespace corvex
