// The words of one test-program line as a module command handler reads them: every handler
// words its complaints alike, so the reading and the reporting live here once.
#pragma once

#include <string>
#include <string_view>

#include "script/tokens.h"

namespace corvex {

class LineReader {
 public:
  LineReader(std::string_view line, std::string_view fileName, int lineNumber)
      : cursor_(line), fileName_(fileName), lineNumber_(lineNumber) {}

  // The next word into `word`; false after showing the "Short" text naming `what`.
  bool Next(std::string& word, std::string_view what);

  // The index of `word` in `table`; -1 after showing `pattern` filled with the word and the line
  // number (the "Invalid ... '%s' in line %d" messages of the module table).
  int Find(const std::string& word, KeywordTable table, const char* pattern) const;

  // The keyword that starts the line: its index in `keywords`, kCommentLine when the line is a
  // comment, -1 after showing why it is neither.
  static constexpr int kCommentLine = -2;
  int ReadCommand(KeywordTable keywords);

  // The rest of a "set" line: the data name's index in `names` (-1 after showing why there is
  // none) and the value word, which every module reads under the same description. Every
  // module's "power" takes one of kPowerOptions, whose position goes to `halfPower`.
  int ReadSet(KeywordTable names, std::string& value, int& halfPower);

 private:
  std::string_view cursor_;
  std::string_view fileName_;
  int lineNumber_;
  int errorCount_ = 0;
};

}  // namespace corvex
