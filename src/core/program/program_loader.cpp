/*
 * Loads a test program file into the shared ProgramStore and reports whether it can run. Load
 * empties the store and opens the main file through SourceLines. ReadFile walks its physical lines
 * and hands each non-blank text to ReadLine, which finds the keyword, runs that keyword's check
 * and stores the line. Include lines recurse into ReadFile with path_ swapped, so messages and
 * nested relative paths refer to the file being read. Errors appear in message boxes and are
 * counted in result_. halt_ ends reading early, and EndLoad then resolves every label reference
 * and drops all lines if any error was counted.
 */
#include "program/program_loader.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/hex_field.h"
#include "protocols/module_table.h"
#include "reports/reports.h"
#include "script/line_reader.h"
#include "script/program_store.h"
#include "script/tokens.h"
#include "shell/shell.h"
#include "text/blanks.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Only the first character is tested, so "12x" passes. This is the only numeric check for wait,
// moveto and repeat operands.
bool StartsWithDigit(std::string_view word) {
  return !word.empty() && word.front() >= '0' && word.front() <= '9';
}

// A stored line: trimmed, and cut at a '#' after its first character (quotes do not protect it).
std::string_view ProgramLineText(std::string_view physicalLine) {
  std::string_view text = TrimBlanks(physicalLine);
  // The search starts at index 1, so a '#' that begins the line stays in the text. After a cut the
  // text is trimmed again, so "send 01 # x" becomes "send 01".
  const std::size_t comment = text.find('#', 1);
  if (comment != std::string_view::npos) text = TrimBlanks(text.substr(0, comment));
  return text;
}

// A program file, read one physical line at a time without its line end (LF, or CR LF). A
// line is held only up to a character more than the longest line allowed, and the rest of it
// is read and dropped, so that no file, however large and whatever its lines, costs more
// memory than one allowed line. A UTF-8 byte-order mark before the first line is no part of it.
class SourceLines {
 public:
  // Only plain files are programs: a device or a pipe could be read without end.
  explicit SourceLines(const std::string& path) {
    std::error_code error;
    // The error_code overload gives false instead of throwing for a missing path. file_ then stays
    // closed and IsOpen reports false.
    if (!std::filesystem::is_regular_file(path, error)) return;
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) return;
    std::array<char, kByteOrderMark.size()> start{};
    const auto read =
        file_.rdbuf()->sgetn(start.data(), static_cast<std::streamsize>(start.size()));
    // A file shorter than the mark, or one that starts otherwise, is rewound to 0. For example, a
    // file holding only "ab" reads 2 bytes, which do not match, so both are read again as text.
    if (std::string_view(start.data(), static_cast<std::size_t>(read)) != kByteOrderMark) {
      file_.rdbuf()->pubseekpos(0, std::ios::in);
    }
  }

  [[nodiscard]] bool IsOpen() const { return file_.is_open(); }

  // The next line into `line`, cut after kKeptLength characters; false at the end of the file.
  bool Next(std::string& line) {
    line.clear();
    std::streambuf& buffer = *file_.rdbuf();
    bool any = false;
    for (int c = buffer.sbumpc(); c != std::char_traits<char>::eof(); c = buffer.sbumpc()) {
      // any turns a last line without a line feed into a line of its own. It also makes a call at
      // the very end return false: "x\n" yields one line, then false.
      any = true;
      if (c == '\n') break;
      // With L standing for kMaxProgramLineLength, L+2 characters are kept. A line of L characters
      // plus CR keeps L+1, and dropping the CR leaves L, which is allowed. Any longer line keeps
      // more than L even after a CR is dropped, so the caller still sees it as too long.
      if (line.size() < kKeptLength) line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (line.ends_with('\r')) line.pop_back();
    // A file of billions of blank lines is still an empty program.
    if (number_ < std::numeric_limits<int>::max()) ++number_;
    return true;
  }

  // The number of the line Next read last, from 1.
  [[nodiscard]] int Number() const { return number_; }

 private:
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // An allowed line, its carriage return, and one character to tell that it is too long.
  static constexpr std::size_t kKeptLength = kMaxProgramLineLength + 2;

  std::ifstream file_;
  int number_ = 0;
};

// Whether a keyword line holds a word that the runner could not take: it splits the operands
// as TakeWord does, and takes a "send_raw" text whole.
bool HasOverlongRunWord(int keyword, std::string_view operands) {
  if (keyword == kSendRawKeyword && SkipBlanks(operands).size() > kMaxRunWordLength) return true;
  std::string word;
  while (TakeWord(operands, word) == 0) {
    if (word.size() > kMaxRunWordLength) return true;
  }
  return false;
}

// One loader serves one Load call. Its fields carry state from line to line: the module chosen,
// the halt, and the path being read.
class ProgramLoader {
 public:
  // The store returned by Program() is filled in place, so any load replaces the program it held
  // before.
  ProgramLoader() : program_(Program()) {}

  LoadResult Load(std::string_view path);

 private:
  // Both kFatal and kAtOnce end every ReadFile loop. Only kAtOnce also skips EndLoad and empties
  // the stored lines.
  enum class Halt { kNone, kFatal, kAtOnce };

  // The file being read: its lines, and its place in the program.
  struct Source {
    int fileIndex = 0;
    // A reference to lines: each Source is built in the same scope as its SourceLines and must not
    // outlive it.
    SourceLines& lines;
    // Copied from the including file's Source, then extended by this level's name, so sibling
    // includes never see each other's names.
    std::vector<std::string> shortNames;  // of the include levels down to this file
    // Set when the program is full. It ends only this file's loop, so an including file's later
    // lines still reach Store.
    bool stopped = false;
  };

  void ReadFile(Source& source, int depth);
  void ReadLine(Source& source, int depth, std::string text, int number);
  bool AppendContinuations(Source& source, std::string& text);
  void CheckKeyword(Source& source, int keyword, std::string_view operands, int number, bool& keep);
  void Include(Source& source, int depth, std::string_view operands, int number);
  void CheckMath(std::string_view operands, int number);
  void CheckModule(std::string_view operands, int number);
  void CheckMoveto(std::string_view operands, int number);
  void CheckOnerror(const Source& source, std::string_view operands, int number, bool& keep);
  void CheckRepeat(const Source& source, std::string_view operands, int number, bool& keep);
  void CheckSample(std::string_view operands, int number);
  void CheckShowerr(const Source& source, std::string_view operands, int number);
  void CheckValueCheck(std::string_view operands, int number);
  void CheckDigiset(std::string_view operands, int number);
  void DefineCounter(const Source& source, std::string_view operands, int number, bool& keep);
  void DefineLabel(const Source& source, std::string_view operands, int number);
  bool Reference(const Source& source, const std::string& label, int number,
                 const char* fullMessage);
  // Stores a line with its keyword (kNoKeyword for a module line, kCommentWord for a comment)
  // and where its operands start.
  void Store(Source& source, std::string text, int number, int keyword, std::size_t operandsAt = 0);
  void EndLoad();

  // Reads the next word of `cursor` (see NextToken); false after showing the "Short" text.
  bool Word(std::string_view& cursor, std::string& word, std::string_view what, int number);
  // A message about one line, counted as an error unless it is a warning.
  void LineMessage(const std::string& text, bool counted = true);
  // A line's error from a message pattern, which the compiler checks against the arguments.
  [[gnu::format(printf, 2, 3)]] void LineError(const char* pattern, ...) {
    std::va_list arguments;
    va_start(arguments, pattern);
    LineMessage(FormatTextList(pattern, arguments));
    va_end(arguments);
  }
  // path_ names the file being read now, so messages from an included file name that file.
  [[nodiscard]] const char* Path() const { return path_.c_str(); }
  [[nodiscard]] ModuleCommandHandler CurrentHandler() const {
    // Null until a "module" line has chosen a row. Lines without a keyword are refused before
    // that.
    return moduleRow_ < 0 ? nullptr : ModuleTable()[static_cast<std::size_t>(moduleRow_)].handler;
  }

  ProgramStore& program_;
  LoadResult result_;
  Halt halt_ = Halt::kNone;
  std::string path_;  // of the file being read
  int moduleRow_ = -1;
  // Set by an "info" text beginning with '<' and a digit. It takes effect only in a demo program.
  bool selfPacing_ = false;
  // Passed to every module handler call and kept across lines.
  std::string scratch_;
};

LoadResult ProgramLoader::Load(std::string_view path) {
  program_ = ProgramStore{};
  // The main file is entry 0, with no short name and its first line at index 0. Its last line
  // stays -1 until ReadFile ends.
  program_.files.push_back({"", std::string(path), 0, -1});
  path_ = std::string(path);
  SourceLines lines(path_);
  // On failure result_ goes back with opened still at its starting value and nothing read.
  if (!lines.IsOpen()) {
    Shell& shell = CurrentShell();
    shell.ShowMessageBox(std::string(kCanNotOpenProgramMessage) + path_, shell.ApplicationName(),
                         BoxButtons::kOk);
    return result_;
  }
  result_.opened = true;
  Source main{0, lines, {}, false};
  ReadFile(main, 0);
  // Reading stopped at once: the lines are emptied and no label check or error summary follows.
  if (halt_ == Halt::kAtOnce) {
    result_.stoppedAtOnce = true;
    program_.lines.clear();
    return result_;
  }
  EndLoad();
  return result_;
}

void ProgramLoader::ReadFile(Source& source, int depth) {
  std::string physical;
  while (!source.stopped && halt_ == Halt::kNone && source.lines.Next(physical)) {
    const int number = source.lines.Number();
    // The length is checked before trimming, so blanks and comments count toward it.
    if (physical.size() > kMaxProgramLineLength) {
      LineError(kLineTooLongMessage, Path(), number);
      halt_ = Halt::kAtOnce;
      break;
    }
    const std::string_view text = ProgramLineText(physical);
    // Blank lines are skipped, and so are lines that trimming and the comment cut leave empty.
    if (!text.empty()) ReadLine(source, depth, std::string(text), number);
  }
  ProgramFile& file = program_.files[static_cast<std::size_t>(source.fileIndex)];
  // This is the index of the last line stored so far, including lines from nested includes, or -1
  // if none was stored. If the main file stores three lines, lastLine is 2.
  file.lastLine = static_cast<int>(program_.lines.size()) - 1;
}

void ProgramLoader::ReadLine(Source& source, int depth, std::string text, int number) {
  std::string_view cursor = text;
  std::string word;
  // With no command word, Word has already shown the message and the line is dropped.
  if (!Word(cursor, word, "command", number)) return;
  const int keyword = FindKeyword(word, TestKeywords);
  if (keyword == kCommentWord) {
    // A comment line is stored with no operand offset.
    Store(source, std::move(text), number, keyword);
    return;
  }
  if (keyword == kNoKeyword) {
    const ModuleCommandHandler handler = CurrentHandler();
    if (handler == nullptr) {
      LineError(kInvalidProgramKeywordMessage, word.c_str(), Path(), number);
      return;
    }
    // A handler's non-zero answer is counted as refused, yet the line is still stored. The call
    // passes 0 as its first argument and shares scratch_.
    if (handler(0, text, path_, number, scratch_) != 0) ++result_.refusedModuleLines;
    Store(source, std::move(text), number, keyword);
    return;
  }
  if (keyword == kIncludeKeyword) {
    // An include line is not stored itself; the included file's lines are stored in its place.
    Include(source, depth, cursor, number);
    return;
  }
  // Continuation lines may move the text: the operands are found by their offset.
  const std::size_t operandsAt = text.size() - cursor.size();
  // Only "info" takes continuation lines. False means the joined text grew too long and reading
  // halted.
  if (keyword == kInfoKeyword && !AppendContinuations(source, text)) return;
  const std::string_view operands = std::string_view(text).substr(operandsAt);
  bool keep = true;
  const int errorsBefore = result_.errors;
  CheckKeyword(source, keyword, operands, number, keep);
  // A line is not kept for a label, a full reference table or a full counter table. A halt at once
  // drops it too, while a fatal halt still stores the line that caused it.
  if (!keep || halt_ == Halt::kAtOnce) return;
  // Checked last, so that a line already refused for its own reason is not refused twice.
  if (result_.errors == errorsBefore && HasOverlongRunWord(keyword, operands)) {
    LineError(kWordTooLongMessage, Path(), number);
    return;
  }
  Store(source, std::move(text), number, keyword, operandsAt);
}

// An "info" text ending in '+' goes on in the next physical line, which keeps its comments and
// trailing blanks; a continuation that begins with '+' is indented to stand out.
bool ProgramLoader::AppendContinuations(Source& source, std::string& text) {
  std::string line;
  // Each trailing '+' is removed, and the next physical line follows after a line feed. The loop
  // goes on while the joined text ends in '+'. For example, "info a+" followed by "  +b" becomes
  // "info a\n   +b".
  while (!text.empty() && text.back() == '+') {
    text.pop_back();
    // At the end of the file the '+' is simply dropped and the text kept.
    if (!source.lines.Next(line)) break;
    const int number = source.lines.Number();
    const std::string_view next = SkipBlanks(line);
    text += '\n';
    if (!next.empty() && next.front() == '+') text += "   ";
    text += next;
    // The joined text is held to the single-line limit, and the message names the continuation
    // line that passed it.
    if (text.size() > kMaxProgramLineLength) {
      LineError(kLineTooLongMessage, Path(), number);
      halt_ = Halt::kAtOnce;
      return false;
    }
  }
  return true;
}

void ProgramLoader::CheckKeyword(Source& source, int keyword, std::string_view operands, int number,
                                 bool& keep) {
  // The keyword's own name, used in messages for the checks that read a single word.
  const std::string_view name = TestKeywords[static_cast<std::size_t>(keyword)];
  std::string_view cursor = operands;
  std::string word;
  switch (keyword) {
    case kDemoKeyword:
      program_.demo = true;
      break;
    case kErrorKeyword:
      // An over-long error text gives an uncounted warning; the line is still stored.
      if (SkipBlanks(operands).size() > kMaxProgramTextLength) {
        LineMessage(FormatText(kWarningTooLongMessage, Path(), number), false);
      }
      Word(cursor, word, name, number);
      break;
    case kGotoKeyword:
      if (Word(cursor, word, name, number))
        keep = Reference(source, word, number, kTooManyGotosMessage);
      break;
    case kInfoKeyword: {
      Word(cursor, word, name, number);
      const std::string_view text = SkipBlanks(operands);
      // For example, "info <5 ..." sets selfPacing_.
      if (text.size() >= 2 && text[0] == '<' && StartsWithDigit(text.substr(1))) {
        selfPacing_ = true;
      }
      break;
    }
    case kInitErrcntKeyword:
      DefineCounter(source, operands, number, keep);
      break;
    case kLabelKeyword:
      DefineLabel(source, operands, number);
      // Label lines are never stored. The label holds the index that the next stored line will
      // take.
      keep = false;
      break;
    case kMathKeyword:
      CheckMath(operands, number);
      break;
    case kModuleKeyword:
      CheckModule(operands, number);
      break;
    case kMovetoKeyword:
      CheckMoveto(operands, number);
      break;
    case kOnerrorKeyword:
      CheckOnerror(source, operands, number, keep);
      break;
    case kRepeatKeyword:
      CheckRepeat(source, operands, number, keep);
      break;
    case kSampleKeyword:
      CheckSample(operands, number);
      break;
    case kShowerrKeyword:
      CheckShowerr(source, operands, number);
      break;
    case kWaitKeyword:
      // The wait operand must start with a digit. A missing operand is reported by Word instead.
      if (Word(cursor, word, name, number) && !StartsWithDigit(word)) {
        LineError(kNumberExpectedMessage, std::string(name).c_str(), Path(), number);
      }
      break;
    case kCheckKeyword:
      CheckValueCheck(operands, number);
      break;
    case kDigisetKeyword:
      CheckDigiset(operands, number);
      break;
    case kContinueKeyword:
    case kSendKeyword:
    case kSendRawKeyword:
    case kCheckEachKeyword:
    case kCheckAnyKeyword:
    case kDigitestKeyword:
      // These keywords need only one operand to be present.
      Word(cursor, word, name, number);
      break;
    default:  // "quiet", "reconnect", "report", "stat", "title", "xcel": nothing to check
      break;
  }
}

void ProgramLoader::Include(Source& source, int depth, std::string_view operands, int number) {
  // The depth limit counts nesting, and the file limit counts every file including the main one.
  // Either one halts at once.
  if (depth + 1 > kMaxIncludeDepth || program_.files.size() >= kMaxProgramFiles) {
    LineError(kTooManyIncludeLevelsMessage, "include", Path(), number);
    halt_ = Halt::kAtOnce;
    return;
  }
  std::string_view cursor = SkipBlanks(operands);
  std::string shortName;
  // An optional "<name>" comes before the file name, and the name ends at a blank or '>'. Skipping
  // end+1 removes that character too. For example, "<io>lib.prg" gives short name "io" and file
  // "lib.prg".
  if (!cursor.empty() && cursor.front() == '<') {
    std::size_t end = 1;
    while (end < cursor.size() && !IsBlank(cursor[end]) && cursor[end] != '>') ++end;
    shortName = cursor.substr(1, end - 1);
    cursor.remove_prefix(std::min(end + 1, cursor.size()));
  }
  std::string fileName;
  if (!Word(cursor, fileName, "include", number)) return;

  const std::string path = IncludePath(path_, fileName);
  const int fileIndex = static_cast<int>(program_.files.size());
  // The entry is pushed before opening, with its first line set to the next stored index. If
  // opening fails the entry stays, but loading halts at once.
  program_.files.push_back({shortName, path, static_cast<int>(program_.lines.size()), -1});
  SourceLines lines(path);
  if (!lines.IsOpen()) {
    LineError(kCanNotOpenIncludeMessage, fileName.c_str(), Path(), number);
    halt_ = Halt::kAtOnce;
    return;
  }
  Source included{fileIndex, lines, source.shortNames, false};
  included.shortNames.push_back(shortName);
  // path_ is swapped so that messages and nested relative includes resolve against the included
  // file. It is restored after reading.
  const std::string includingPath = std::exchange(path_, path);
  ReadFile(included, depth + 1);
  path_ = includingPath;
}

void ProgramLoader::CheckMath(std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string first;
  std::string op;
  std::string value;
  if (!Word(cursor, first, "math", number)) return;
  const auto fatal = [&](const char* pattern, const std::string& word) {
    LineError(pattern, word.c_str(), Path(), number);
    halt_ = Halt::kFatal;
  };
  // Only "! | hex" and "! & hex" are accepted. Any other form is a fatal error, which stops
  // reading after this line.
  if (first != "!") return fatal(kInvalidFirstOperandMessage, first);
  if (!Word(cursor, op, "math", number)) return;
  if (op != "|" && op != "&") return fatal(kInvalidOperatorMessage, op);
  if (!Word(cursor, value, "math", number)) return;
  if (!ParseHexNumber(value)) fatal(kInvalidSecondOperandMessage, value);
}

void ProgramLoader::CheckModule(std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string name;
  if (!Word(cursor, name, "module", number)) return;
  const int row = FindModule(name);
  if (row < 0) {
    LineError(kInvalidModuleMessage, name.c_str(), Path(), number);
    halt_ = Halt::kFatal;
    return;
  }
  // From here on, lines without a keyword go to this module's handler.
  moduleRow_ = row;
}

void ProgramLoader::CheckMoveto(std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string x;
  std::string y;
  if (!Word(cursor, x, "moveto", number)) return;
  // Each coordinate is checked on its own, so a bad first and a bad second give two errors.
  if (!StartsWithDigit(x)) LineError(kNumberExpectedMessage, "moveto", Path(), number);
  if (!Word(cursor, y, "moveto", number)) return;
  if (!StartsWithDigit(y)) LineError(kTwoNumbersExpectedMessage, "moveto", Path(), number);
}

void ProgramLoader::CheckOnerror(const Source& source, std::string_view operands, int number,
                                 bool& keep) {
  std::string_view cursor = operands;
  std::string label;
  // Without operands the line clears the error branch.
  if (TrimBlanks(operands).find_first_not_of(',') == std::string_view::npos) return;
  if (!Word(cursor, label, "onerror", number)) return;
  keep = Reference(source, label, number, kTooManyGotosMessage);
  if (!keep) return;
  // The label has already been recorded, so an over-long label is an error but the line stays
  // kept.
  if (label.size() > kMaxProgramTextLength) LineError(kAddressTooLongMessage, Path(), number);
  if (SkipBlanks(cursor).size() > kMaxProgramTextLength) {
    LineError(kWarningTooLongMessage, Path(), number);
  }
}

void ProgramLoader::CheckRepeat(const Source& source, std::string_view operands, int number,
                                bool& keep) {
  std::string_view cursor = operands;
  std::string label;
  std::string count;
  if (!Word(cursor, label, "repeat", number)) return;
  keep = Reference(source, label, number, kTooManyLabelsMessage);
  if (!keep) return;
  // Each repeat is listed with its label, line number and file.
  program_.repeats.push_back({label, number, source.fileIndex, -1});
  if (Word(cursor, count, "repeat", number) && !StartsWithDigit(count)) {
    LineError(kNumberExpectedMessage, "repeat", Path(), number);
  }
}

void ProgramLoader::CheckSample(std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string word;
  // Any word beginning with "new" qualifies, such as "new" or "newer". Other sample lines are only
  // stored.
  if (!Word(cursor, word, "sample", number) || !word.starts_with("new")) return;
  SampleState& sample = Sample();
  // This runs while loading, even if the load later fails. The number is read from the file only
  // when it is unset, and 1 is used if nothing is read.
  if (sample.number < 0) sample.number = ReadSampleNumberFile().value_or(1);
  sample.failures = 0;
  CurrentShell().ShowSampleNumber(sample.number);
}

void ProgramLoader::CheckShowerr(const Source& source, std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string name;
  if (!Word(cursor, name, "showerr", number)) return;
  ErrorCounter* counter = program_.FindCounter(name, source.fileIndex);
  if (counter == nullptr) {
    // An undefined counter gives an uncounted warning, and the line is still stored.
    LineMessage(FormatText(kUndefinedCounterMessage, name.c_str(), Path(), number), false);
    return;
  }
  cursor = SkipBlanks(cursor);
  if (!cursor.empty() && cursor.front() == '<') {
    cursor.remove_prefix(1);
    std::string limit;
    if (!Word(cursor, limit, "showerr", number)) return;
    // The limit is read with atoi, so a word that is not a number sets 0.
    counter->limit = std::atoi(limit.c_str());
  }
  // Everything after the name and the optional limit becomes the counter's message.
  counter->message = SkipBlanks(cursor);
}

void ProgramLoader::CheckValueCheck(std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string word;
  // The first '|', '&' or '^' anywhere in the operands separates the mask from the value.
  const std::size_t op = operands.find_first_of("|&^");
  if (op == std::string_view::npos) {
    Word(cursor, word, "?", number);
    return;
  }
  std::string_view maskText = operands.substr(0, op);
  std::string mask;
  if (!Word(maskText, mask, "verify mask", number)) return;
  if (mask.size() % 2 != 0) LineError(kOddMaskMessage, Path(), number);
  cursor = operands.substr(op + 1);
  if (!Word(cursor, word, "?", number)) return;
  // Mask and value must be equally long. "FF00&12" fails because the mask has 4 characters and the
  // value 2.
  if (word.size() != mask.size()) LineError(kMaskLengthMessage, Path(), number);
}

// "digiset" words are checked as module lines are: through ShowError, in the handlers' words.
void ProgramLoader::CheckDigiset(std::string_view operands, int number) {
  LineReader reader(operands, path_, number);
  std::string option;
  std::string value;
  if (!reader.Next(option, "digiset") ||
      reader.Find(option, kDigisetOptions, kInvalidDataMessage) < 0 ||
      !reader.Next(value, "data value")) {
    // Any digiset failure counts one error here and halts at once.
    ++result_.errors;
    halt_ = Halt::kAtOnce;
  }
}

void ProgramLoader::DefineCounter(const Source& source, std::string_view operands, int number,
                                  bool& keep) {
  std::string_view cursor = operands;
  std::string name;
  if (!Word(cursor, name, "init_errcnt", number)) return;
  // A full table refuses the line. An existing counter of the same name in scope is kept as it is,
  // and the line is still stored.
  if (program_.counters.size() >= kMaxErrorCounters) {
    LineError(kTooManyCountersMessage, name.c_str(), Path(), number);
    keep = false;
    return;
  }
  if (program_.FindCounter(name, source.fileIndex) != nullptr) return;
  std::string prefix;
  for (const std::string& shortName : source.shortNames) {
    // Non-empty short names are joined with dots, so include levels "io", "" and "x" give the
    // prefix "io.x.".
    if (!shortName.empty()) prefix += shortName + ".";
  }
  // The counter points at the index that its own line takes when ReadLine stores it next.
  program_.counters.push_back({name, static_cast<int>(program_.lines.size()), source.fileIndex, 0,
                               0, std::move(prefix), ""});
}

void ProgramLoader::DefineLabel(const Source& source, std::string_view operands, int number) {
  std::string_view cursor = operands;
  std::string name;
  if (!Word(cursor, name, "label", number)) return;
  if (program_.labels.size() >= kMaxLabels) {
    LineError(kTooManyLabelsMessage, name.c_str(), Path(), number);
  } else if (program_.FindLabel(name, source.fileIndex) != nullptr) {
    LineError(kLabelRedefinedMessage, name.c_str(), Path(), number);
  } else {
    // If a label ends a file, it points one past that file's last stored line.
    program_.labels.push_back({name, static_cast<int>(program_.lines.size()), source.fileIndex});
  }
}

bool ProgramLoader::Reference(const Source& source, const std::string& label, int number,
                              const char* fullMessage) {
  // The caller picks the message for a full table: goto and onerror use one message, repeat
  // another.
  if (program_.references.size() >= kMaxReferences) {
    LineError(fullMessage, label.c_str(), Path(), number);
    return false;
  }
  program_.references.push_back({label, number, source.fileIndex});
  return true;
}

void ProgramLoader::Store(Source& source, std::string text, int number, int keyword,
                          std::size_t operandsAt) {
  if (program_.lines.size() >= kMaxProgramLines) {
    LineMessage(std::string(kHugeProgramMessage), false);
    // The message box is not counted, yet errors is set so that EndLoad refuses the program.
    result_.errors = 1;
    source.stopped = true;
    return;
  }
  program_.lines.push_back({std::move(text), source.fileIndex, number, keyword, operandsAt});
}

void ProgramLoader::EndLoad() {
  Shell& shell = CurrentShell();
  const std::string& mainPath = program_.files.front().path;
  for (const LabelReference& reference : program_.references) {
    // References are resolved only after every file is read. Each missing label shows one box
    // naming the main file and counts one error.
    if (program_.FindLabel(reference.name, reference.fileIndex) != nullptr) continue;
    shell.ShowMessageBox(FormatText(kMissingLabelMessage, reference.name.c_str(), mainPath.c_str()),
                         shell.ApplicationName(), BoxButtons::kOk);
    ++result_.errors;
  }
  if (result_.errors != 0) {
    shell.ShowMessageBox(FormatText(kLoadSummaryMessage, result_.errors), shell.ApplicationName(),
                         BoxButtons::kOk);
    // Any counted error drops every line, after one summary box.
    program_.lines.clear();
  }
  result_.kept = result_.errors == 0;
  program_.selfPace = program_.demo && selfPacing_;
}

bool ProgramLoader::Word(std::string_view& cursor, std::string& word, std::string_view what,
                         int number) {
  std::string message;
  // NextToken builds the message. It is shown here uncounted, since NextToken receives
  // result_.errors itself.
  if (NextToken(cursor, word, what, result_.errors, path_, number, message) == 0) return true;
  LineMessage(message, false);
  return false;
}

void ProgramLoader::LineMessage(const std::string& text, bool counted) {
  // These boxes have an empty caption, unlike the boxes from Load and EndLoad.
  CurrentShell().ShowMessageBox(text, "", BoxButtons::kOk);
  if (counted) ++result_.errors;
}

}  // namespace

LoadResult LoadTestProgram(std::string_view path) { return ProgramLoader().Load(path); }

std::string IncludePath(std::string_view includingPath, std::string_view fileName) {
  // An absolute name is taken as given. Otherwise the including file's directory, with its slash,
  // is put in front. "progs/main.prg" with "lib.prg" gives "progs/lib.prg", and "main.prg" with
  // "lib.prg" gives "lib.prg".
  if (!fileName.empty() && fileName.front() == '/') return std::string(fileName);
  const std::size_t slash = includingPath.rfind('/');
  const std::string_view directory =
      slash == std::string_view::npos ? std::string_view{} : includingPath.substr(0, slash + 1);
  return std::string(directory) + std::string(fileName);
}

}  // namespace corvex
