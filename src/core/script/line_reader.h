// The words of one test-program line as a module command handler reads them: every handler
// words its complaints alike, so the reading and the reporting live here once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "script/tokens.h"

namespace corvex {

// The values of every module's "set power" line; positions are the half power values.
inline constexpr std::array<std::string_view, 2> kPowerOptions = {"full", "half"};

// The operands of a module's "flag NAME VALUE" line.
struct FlagOperands {
  int flag;   // the index of NAME in the module's flag names
  int value;  // 0 or 1
};

// The operands of a module's "set NAME VALUE" line.
struct SetOperands {
  int name;  // the index of NAME in the module's value names
  std::string value;
};

class LineReader {
 public:
  LineReader(std::string_view line, std::string_view fileName, int lineNumber)
      : cursor_(line), fileName_(fileName), lineNumber_(lineNumber) {}

  // The line's first word looked up in the module's `keywords`: its index, kCommentWord for a
  // comment line (nothing to do), kNoKeyword after showing what was missing or wrong.
  int Command(KeywordTable keywords);

  // The next word into `word`; false after showing the "Short" text naming `what`.
  bool Next(std::string& word, std::string_view what);

  // The index of `word` in `table`; -1 after showing `pattern` filled with the word and the line
  // number (the "Invalid ... '%s' in line %d" messages of the module table).
  int Find(const std::string& word, KeywordTable table, const char* pattern) const;

  // The rest of a "flag" line: a name of `flagNames` and the value "0" or "1". Nothing after
  // showing what was missing or wrong.
  std::optional<FlagOperands> FlagLine(KeywordTable flagNames);

  // The rest of a "set" line: a name of `valueNames` and the value as written. Nothing after
  // showing what was missing or wrong.
  std::optional<SetOperands> SetLine(KeywordTable valueNames);

 private:
  std::string_view cursor_;
  std::string_view fileName_;
  int lineNumber_;
  int errorCount_ = 0;
};

// The names of a table's rows, in their order: the words a line may give.
template <typename Row, std::size_t Count>
constexpr std::array<std::string_view, Count> NamesOf(const std::array<Row, Count>& rows) {
  std::array<std::string_view, Count> names{};
  for (std::size_t index = 0; index < Count; ++index) names[index] = rows[index].name;
  return names;
}

// A flag a "flag" line names, and the parameter that takes its value.
template <typename Params>
struct FlagRule {
  std::string_view name;
  int Params::*parameter;
};

// A "flag" line: checked, and at run time (execute 1) its value stored in the parameter of the
// rule the line names. Returns 0, or 1 after showing what was wrong.
template <typename Params, std::size_t Count>
int HandleFlagLine(int execute, LineReader& reader,
                   const std::array<FlagRule<Params>, Count>& rules, Params& params) {
  const auto operands = reader.FlagLine(NamesOf(rules));
  if (!operands) return 1;
  if (execute != 0) {
    params.*rules.at(static_cast<std::size_t>(operands->flag)).parameter = operands->value;
  }
  return 0;
}

// How a "set" line stores the value of the name it gives in the module's parameters: as written in
// `text` (its first `keptLength` characters), or in `option` as the position of the word among
// `accepted` (a name with `accepted` words takes no other, reported with `invalidMessage`), or,
// without `accepted` words, as a switch: 0 for "0", 1 for any other value.
template <typename Params>
struct SetRule {
  std::string_view name;
  std::string Params::*text = nullptr;
  int Params::*option = nullptr;
  KeywordTable accepted = {};
  const char* invalidMessage = nullptr;
  std::size_t keptLength = std::string::npos;
};

// A "set" line: checked, and at run time (execute 1) stored in `params` by the rule the line
// names. Returns 0, or 1 after showing what was wrong.
template <typename Params, std::size_t Count>
int HandleSetLine(int execute, LineReader& reader, const std::array<SetRule<Params>, Count>& rules,
                  Params& params) {
  const auto operands = reader.SetLine(NamesOf(rules));
  if (!operands) return 1;
  const SetRule<Params>& rule = rules.at(static_cast<std::size_t>(operands->name));
  const int option =
      rule.accepted.empty() ? 0 : reader.Find(operands->value, rule.accepted, rule.invalidMessage);
  if (option < 0) return 1;
  if (execute == 0) return 0;
  if (rule.option == nullptr) {
    params.*rule.text = operands->value.substr(0, rule.keptLength);
  } else if (rule.accepted.empty()) {
    params.*rule.option = operands->value == "0" ? 0 : 1;
  } else {
    params.*rule.option = option;
  }
  return 0;
}

}  // namespace corvex
