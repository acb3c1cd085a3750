#include "script/line_reader.h"

#include "log/log.h"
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

}  // namespace corvex
