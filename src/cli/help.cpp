#include "help.h"

#include <algorithm>
#include <vector>

#include "command_table.h"

namespace corvex::cli {
namespace {

// A term wider than this has its text on the lines below it.
constexpr std::size_t kWidestTermColumn = 24;
constexpr std::size_t kRowIndent = 2;
constexpr std::size_t kTermGap = 2;

struct Row {
  std::string term;
  std::string_view text;
};

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = text.find_first_not_of(" \n"); start != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    words.push_back(text.substr(start, end - start));
    start = text.find_first_not_of(" \n", end);
  }
  return words;
}

// `words` after `line` (a blank between them unless `line` is empty or ends in one), joined by
// blanks and broken into lines within kHelpWidth; each line after the first begins with
// `indent` blanks. A word wider than a line has a line of its own.
std::string Wrap(std::string line, std::span<const std::string_view> words, std::size_t indent) {
  std::string wrapped;
  bool lineHasWord = !line.empty() && line.back() != ' ';
  for (const std::string_view word : words) {
    if (lineHasWord && line.size() + 1 + word.size() > kHelpWidth) {
      wrapped += line + '\n';
      line.assign(indent, ' ');
      lineHasWord = false;
    }
    if (lineHasWord) line += ' ';
    line += word;
    lineHasWord = true;
  }
  return wrapped + line + '\n';
}

// `text` with each run of lines that begin with no blank (prose) filled anew within
// kHelpWidth; blank lines and indented lines (examples, tables) stay as they stand.
std::string Reflow(std::string_view text) {
  std::string reflowed;
  std::vector<std::string_view> prose;
  const auto flush = [&] {
    if (!prose.empty()) reflowed += Wrap("", prose, 0);
    prose.clear();
  };
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == ' ') {
      flush();
      reflowed += std::string(line) + '\n';
      continue;
    }
    const auto words = Words(line);
    prose.insert(prose.end(), words.begin(), words.end());
  }
  flush();
  return reflowed;
}

std::string Rows(std::span<const Row> rows) {
  std::size_t widest = 0;
  for (const Row& row : rows) {
    if (row.term.size() <= kWidestTermColumn) widest = std::max(widest, row.term.size());
  }
  const std::size_t column = kRowIndent + widest + kTermGap;
  std::string text;
  for (const Row& row : rows) {
    std::string line = std::string(kRowIndent, ' ') + row.term;
    if (line.size() + kTermGap > column) {
      text += line + '\n';
      line.clear();
    }
    line.resize(column, ' ');
    text += Wrap(line, Words(row.text), column);
  }
  return text;
}

std::string OptionTerm(const OptionSpec& option) {
  std::string term = option.alias.empty() ? "" : std::string(option.alias) + ", ";
  term += option.name;
  if (!option.valueName.empty()) term += " " + std::string(option.valueName);
  return term;
}

}  // namespace

std::string ProgramUsage() { return "usage: corvex-cli [OPTION...] COMMAND [ARGUMENT...]\n"; }

std::string CommandUsage(const Command& command) {
  // An option with its value and brackets is one word: a line never breaks inside it.
  std::vector<std::string> units = {std::string(command.name)};
  for (const std::string_view operand : Words(command.operands)) units.emplace_back(operand);
  for (const OptionSpec& option : command.options) {
    std::string unit(option.name);
    if (!option.valueName.empty()) unit += " " + std::string(option.valueName);
    units.push_back(option.required ? unit : "[" + unit + "]");
  }
  const std::vector<std::string_view> words(units.begin(), units.end());
  constexpr std::string_view kStart = "usage: corvex-cli [OPTION...]";
  return Wrap(std::string(kStart), words, std::string_view("usage: ").size());
}

std::string OptionList(std::span<const OptionSpec> options) {
  std::vector<Row> rows;
  for (const OptionSpec& option : options) rows.push_back({OptionTerm(option), option.description});
  return Rows(rows);
}

std::string ProgramHelp(std::span<const OptionSpec> programOptions) {
  std::vector<Row> commands;
  for (const Command* command : CommandTable()) {
    std::string term(command->name);
    if (!command->operands.empty()) term += " " + std::string(command->operands);
    commands.push_back({term, command->summary});
  }
  return ProgramUsage() +
         "Controls the MXD5230 evaluation board without a window. Replies go to stdout,\n"
         "messages to stderr, and every exchange to the log file.\n"
         "\n"
         "commands:\n" +
         Rows(commands) + "\noptions:\n" + OptionList(programOptions) +
         "\n'corvex-cli COMMAND --help' tells more about one command.\n";
}

std::string CommandHelp(const Command& command) {
  std::string help = CommandUsage(command) + Reflow(command.help);
  if (!command.options.empty()) help += "\noptions:\n" + OptionList(command.options);
  if (!command.notes.empty()) help += "\n" + Reflow(command.notes);
  return help +
         "\nThe program's options stand before the command; 'corvex-cli --help' lists them.\n";
}

}  // namespace corvex::cli
