/*
 * Executes the loaded test program one line at a time through a ProgramRun that RunTestProgram
 * builds and runs once. Run walks program_.lines by index_, which Jump can move backwards or
 * forwards. AnnounceFiles and EndFiles keep a stack of open files so that an included file's
 * failure count is added to its includer's count. Execute sends each keyword line to its handler,
 * and state such as the last reply, the math value, the selected counter and the onerror target
 * carries across lines. Failed checks are recorded in result_ for the report, and Stop records how
 * and where the run ended early.
 */
#include "runner/program_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "chip/chip_set_up.h"
#include "digitest/digitest.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "link/port_search.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "program/program_loader.h"
#include "protocols/module_table.h"
#include "reports/reports.h"
#include "runner/math_value.h"
#include "runner/reply_checks.h"
#include "runner/typed_command.h"
#include "runner/window_click.h"
#include "script/program_store.h"
#include "script/tokens.h"
#include "shell/shell.h"
#include "text/blanks.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// The next word (see TakeWord), "" when none is left.
std::string NextWord(std::string_view& cursor) {
  std::string word;
  TakeWord(cursor, word);
  return word;
}

// std::atoi skips leading blanks and stops at the first non-digit, so "12ab" gives 12 and a word
// with no number gives 0.
int DecimalValue(std::string_view word) { return std::atoi(std::string(word).c_str()); }

// A "wait" line's pause, which a stop request cuts short.
void Wait(std::chrono::seconds length) {
  // Sleeping in 50 ms slices means a stop request ends the wait within about one slice. A zero or
  // negative length returns at once.
  constexpr std::chrono::milliseconds kSlice(50);
  const auto end = std::chrono::steady_clock::now() + length;
  while (!StopRequested()) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kSlice));
  }
}

// Holds all the state of one run. Program() and CurrentShell() are bound once, in the constructor.
class ProgramRun {
 public:
  explicit ProgramRun(const RunSettings& settings);

  RunResult Run();

 private:
  enum class Flow { kNext, kStop };

  // One file being executed and the failures counted in it so far.
  struct OpenFile {
    // This is an index into program_.files.
    int fileIndex = 0;
    // This includes failures rolled up from files that ended while nested inside this one.
    int failures = 0;
  };

  void AnnounceFiles();
  void EndFiles();
  Flow RunLine(const ProgramLine& line);
  Flow Execute(int keyword, std::string_view operands);
  Flow RunModuleLine(const std::string& text);
  Flow RunContinue(std::string_view operands);
  Flow RunInfo(std::string_view operands);
  void RunInitErrcnt(std::string_view operands);
  void RunMath(std::string_view operands);
  void RunMoveto(std::string_view operands);
  void RunOnerror(std::string_view operands);
  void RunRepeat(std::string_view operands);
  void RunSample(std::string_view operands);
  Flow RunSend(int keyword, std::string_view operands);
  void RunShowerr(std::string_view operands);
  void RunStat();
  void RunTitle(std::string_view operands) const;
  Flow RunCheck(int keyword, std::string_view operands);
  Flow RunDigitestLine(const std::string& file);
  void RunDigiset(std::string_view operands);
  void Jump(std::string_view label);
  Flow Stop(RunEnd end);

  void ShowUnlessQuiet(const std::string& text) const;
  [[nodiscard]] const ProgramFile& CurrentFile() const {
    return program_.files[static_cast<std::size_t>(currentFile_)];
  }

  // Line execution changes this store: the demo flag, counter counts and repeat pass counters.
  ProgramStore& program_;
  Shell& shell_;
  RunResult result_;

  // This is the index of the line being run. Jump sets it one before its target.
  int index_ = 0;
  // The innermost open file is at the back.
  std::vector<OpenFile> stack_;
  int currentFile_ = 0;
  // The row in ModuleTable chosen by the last "module" line. A negative value means module lines
  // are echoed only.
  int moduleRow_ = -1;
  // The last reply read by a send line that expected one. Check, math and module lines read it.
  std::string reply_;
  // Set by an "error" line and kept until the next one. It is passed to every check as part of its
  // wording.
  std::string errorString_;
  std::string onerrorLabel_;
  std::string onerrorString_;
  bool quiet_ = false;
  bool noCount_ = false;
  // This is chosen only when a "stat" line runs, from quiet_ as it is at that moment.
  std::string_view failurePrefix_ = kFailurePrefix;
  std::uint32_t mathValue_ = 0;
  // The last keyword line that was not math. Module lines reset it to -1; comment lines leave it
  // alone, so a comment between math lines keeps them one chain.
  int previousKeyword_ = -1;
  // The counter chosen by the last init_errcnt line, or -1, in which case failures go to the
  // sample instead.
  int counter_ = -1;
  // When true, an "info" line's timed box stays open until answered.
  bool keepInfoOpen_;
  bool desktopMissingLogged_ = false;
};

ProgramRun::ProgramRun(const RunSettings& settings)
    : program_(Program()),
      shell_(CurrentShell()),
      keepInfoOpen_(program_.selfPace && !settings.selfPaceChecked) {
  // A field that is empty, non-numeric, zero or negative gives sample 1.
  Sample().number = std::max(1, DecimalValue(settings.sampleNumberField));
  result_.sample = Sample().number;
}

RunResult ProgramRun::Run() {
  const auto lineCount = static_cast<int>(program_.lines.size());
  int lineStarted = -1;
  // A stop request is checked only between lines.
  for (index_ = 0; index_ < lineCount && !StopRequested(); ++index_) {
    lineStarted = index_;
    AnnounceFiles();
    if (quiet_) SuspendLogPane();
    const ProgramLine& line = program_.lines[static_cast<std::size_t>(index_)];
    shell_.ProgramLineStarted(program_.files[static_cast<std::size_t>(line.fileIndex)].path,
                              line.lineNumber);
    // A stopped line skips EndFiles, so files still open are not closed or logged.
    if (RunLine(line) == Flow::kStop) break;
    EndFiles();
  }
  // A stop request ends the run once the line under way is done; that line is where it
  // stopped.
  if (result_.end == RunEnd::kCompleted && StopRequested()) {
    result_.end = RunEnd::kInterrupted;
    result_.lineIndex = lineStarted;
  }
  // The pane stays in step with the log once the run is over, however quiet it ended.
  if (quiet_) ResumeLogPane();
  return result_;
}

// Each file starting at this line is announced; a file already being executed (a jump back to
// its first line) is not entered a second time.
void ProgramRun::AnnounceFiles() {
  // Several files can begin at the same line, such as an include at the very start of a file. They
  // are entered in file order, and the last one becomes the current file.
  for (std::size_t file = 0; file < program_.files.size(); ++file) {
    const ProgramFile& entry = program_.files[file];
    // A file whose last line comes before its first holds no lines and is never announced.
    if (entry.firstLine != index_ || entry.lastLine < entry.firstLine) continue;
    LogMessage(FormatText(kStartingFileMessage, entry.path.c_str()));
    const int fileIndex = static_cast<int>(file);
    const bool open = std::any_of(stack_.begin(), stack_.end(), [&](const OpenFile& openFile) {
      return openFile.fileIndex == fileIndex;
    });
    if (!open) stack_.push_back({fileIndex, 0});
    currentFile_ = fileIndex;
  }
}

void ProgramRun::EndFiles() {
  // Every file ending on this line is closed, innermost first. Its failures are added to the file
  // that included it, so an inner file with 2 failures inside an outer file with 1 ends the outer
  // one at 3.
  while (!stack_.empty() &&
         program_.files[static_cast<std::size_t>(stack_.back().fileIndex)].lastLine == index_) {
    const OpenFile ended = stack_.back();
    stack_.pop_back();
    const std::string errors =
        ended.failures != 0 ? FormatText(kFileErrorsMessage, ended.failures) : std::string();
    LogMessage(FormatText(kEndOfFileMessage,
                          program_.files[static_cast<std::size_t>(ended.fileIndex)].path.c_str(),
                          errors.c_str()));
    AppendErrorCounters(program_, ended.fileIndex);
    if (!stack_.empty()) {
      stack_.back().failures += ended.failures;
      currentFile_ = stack_.back().fileIndex;
    }
  }
}

ProgramRun::Flow ProgramRun::RunLine(const ProgramLine& line) {
  // Comment lines are only echoed and leave the math chain unbroken.
  if (line.keyword == kCommentWord) {
    LogMessage(std::string(kLineEchoPrefix) + line.text);
    return Flow::kNext;
  }
  if (line.keyword == kNoKeyword) return RunModuleLine(line.text);

  LogMessage(std::string(kLineEchoPrefix) + line.text);
  const Flow flow = Execute(line.keyword, line.Operands());
  if (line.keyword != kMathKeyword) previousKeyword_ = line.keyword;
  return flow;
}

ProgramRun::Flow ProgramRun::RunModuleLine(const std::string& text) {
  // Any module line breaks a chain of math lines.
  previousKeyword_ = -1;
  const ModuleEntry* module =
      moduleRow_ < 0 ? nullptr : &ModuleTable()[static_cast<std::size_t>(moduleRow_)];
  // The echo is masked by the module's maskSecrets when the module provides one.
  LogMessage(std::string(kLineEchoPrefix) + (module != nullptr && module->maskSecrets != nullptr
                                                 ? module->maskSecrets(text)
                                                 : text));
  if (module != nullptr && module->handler != nullptr) module->handler(1, text, "", 0, reply_);
  return Flow::kNext;
}

ProgramRun::Flow ProgramRun::Execute(int keyword, std::string_view operands) {
  // The cursor is a copy, so handlers that receive the full operands still see them whole.
  std::string_view cursor = operands;
  switch (keyword) {
    case kContinueKeyword:
      return RunContinue(operands);
    case kDemoKeyword:
      program_.demo = true;
      break;
    case kErrorKeyword:
      errorString_ = operands;
      break;
    case kGotoKeyword:
      Jump(NextWord(cursor));
      break;
    case kInfoKeyword:
      return RunInfo(operands);
    case kInitErrcntKeyword:
      RunInitErrcnt(operands);
      break;
    case kMathKeyword:
      RunMath(operands);
      break;
    case kModuleKeyword:
      moduleRow_ = FindModule(NextWord(cursor));
      break;
    case kMovetoKeyword:
      RunMoveto(operands);
      break;
    case kOnerrorKeyword:
      RunOnerror(operands);
      break;
    case kQuietKeyword:
      // Each "quiet" line flips the mode, so lines toggle rather than set it.
      quiet_ = !quiet_;
      if (quiet_) {
        SuspendLogPane();
      } else {
        ResumeLogPane();
      }
      break;
    case kReconnectKeyword:
      RedetectPort();
      break;
    case kRepeatKeyword:
      RunRepeat(operands);
      break;
    case kReportKeyword:
      EnableReport();
      break;
    case kSampleKeyword:
      RunSample(operands);
      break;
    case kSendKeyword:
    case kSendRawKeyword:
      return RunSend(keyword, operands);
    case kShowerrKeyword:
      RunShowerr(operands);
      break;
    case kStatKeyword:
      RunStat();
      break;
    case kTitleKeyword:
      RunTitle(operands);
      break;
    case kWaitKeyword:
      Wait(std::chrono::seconds(DecimalValue(NextWord(cursor))));
      break;
    case kXcelKeyword:
      WriteErrorsTable(program_);
      break;
    case kCheckKeyword:
    case kCheckEachKeyword:
    case kCheckAnyKeyword:
      return RunCheck(keyword, operands);
    case kDigitestKeyword:
      return RunDigitestLine(NextWord(cursor));
    case kDigisetKeyword:
      RunDigiset(operands);
      break;
    default:  // "include" and "label" lines are never stored
      break;
  }
  return Flow::kNext;
}

// The first word is treated as a label only if it names one in the current file. Otherwise the
// whole operand text is the prompt.
ProgramRun::Flow ProgramRun::RunContinue(std::string_view operands) {
  std::string_view cursor = operands;
  const std::string first = NextWord(cursor);
  const bool labelled = program_.FindLabel(first, currentFile_) != nullptr;
  const std::string_view text = labelled ? SkipBlanks(cursor) : operands;
  // A label with no prompt jumps without asking, and an empty line does nothing.
  if (text.empty()) {
    if (labelled) Jump(first);
    return Flow::kNext;
  }
  const BoxAnswer answer =
      shell_.ShowMessageBox(std::string(text), std::string(kContinueCaption),
                            labelled ? BoxButtons::kYesNoCancel : BoxButtons::kOkCancel);
  if (answer == BoxAnswer::kCancel) return Stop(RunEnd::kCancelled);
  // Yes jumps and No goes on. OK appears only when there is no label, so it never jumps.
  if (answer != BoxAnswer::kNo && labelled) Jump(first);
  return Flow::kNext;
}

ProgramRun::Flow ProgramRun::RunInfo(std::string_view operands) {
  std::string_view text = operands;
  if (text.empty()) return Flow::kNext;
  std::optional<int> closeAfter;
  // A "<N>" prefix, such as "<5> Ready", closes the box after N seconds. The '>' may be left out,
  // and "<" with no digit right after it is shown as text.
  if (text.size() >= 2 && text[0] == '<' && text[1] >= '0' && text[1] <= '9') {
    text.remove_prefix(1);
    const int seconds = DecimalValue(text);
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') text.remove_prefix(1);
    if (text.starts_with('>')) text.remove_prefix(1);
    text = SkipBlanks(text);
    // N seconds becomes milliseconds, and the timeout is ignored while info boxes are kept open.
    if (!keepInfoOpen_) closeAfter = seconds * 1000;
  }
  if (shell_.ShowInfoBox(std::string(text), closeAfter) == BoxAnswer::kCancel) {
    return Stop(RunEnd::kCancelled);
  }
  return Flow::kNext;
}

void ProgramRun::RunInitErrcnt(std::string_view operands) {
  std::string_view cursor = operands;
  ErrorCounter* counter = program_.FindCounter(NextWord(cursor), currentFile_);
  // An unknown name selects no counter, so later failures go to the sample again.
  counter_ = counter == nullptr ? -1 : static_cast<int>(counter - program_.counters.data());
  // The counter's count starts again from zero each time it is selected.
  if (counter != nullptr) counter->count = 0;
}

// Consecutive "math" lines work on one value, taken from the reply by the first of them.
void ProgramRun::RunMath(std::string_view operands) {
  if (previousKeyword_ != kMathKeyword) {
    const std::optional<std::uint32_t> value = ReplyMathValue(reply_);
    // Without a reply value the line does nothing and the chain is not started. The next math line
    // then tries the reply again.
    if (!value) {
      ShowError(kNoReplyDataMessage);
      return;
    }
    mathValue_ = *value;
  }
  std::string_view cursor = operands;
  // This expects the form "! op constant". For example, "! & 0F" ANDs the value with 0x0F.
  NextWord(cursor);  // "!"
  const std::string op = NextWord(cursor);
  mathValue_ = CombineMathValue(mathValue_, op, ParseHexNumber(NextWord(cursor)).value_or(0));
  previousKeyword_ = kMathKeyword;
}

void ProgramRun::RunMoveto(std::string_view operands) {
  // Outside demo mode the line is ignored.
  if (!program_.demo) return;
  std::string_view cursor = operands;
  const int x = DecimalValue(NextWord(cursor));
  const int y = DecimalValue(NextWord(cursor));
  std::string whyNot;
  Desktop* desktop = shell_.OpenDesktop(whyNot);
  if (desktop == nullptr) {
    // The notice is logged once per run, however many moveto lines fail.
    if (!desktopMissingLogged_) LogNotice(FormatText(kNoDesktopMessage, whyNot.c_str()));
    desktopMissingLogged_ = true;
    return;
  }
  ClickIntoSiblingWindow(*desktop, {x, y});
}

void ProgramRun::RunOnerror(std::string_view operands) {
  std::string_view cursor = operands;
  onerrorLabel_ = NextWord(cursor);
  // A line with no label clears both the label and the prompt, which turns onerror off.
  onerrorString_ = onerrorLabel_.empty() ? std::string_view() : SkipBlanks(cursor);
}

// The block from the label to this line runs `count` times in all: the entry's pass counter
// holds the jumps back still to make, -1 outside the loop.
void ProgramRun::RunRepeat(std::string_view operands) {
  // A repeat entry's pass counter holds the jumps back still to make, or -1 outside the loop.
  std::string_view cursor = operands;
  const std::string label = NextWord(cursor);
  const int count = DecimalValue(NextWord(cursor));
  RepeatEntry* entry = program_.FindRepeat(label, currentFile_);
  if (entry == nullptr) return;
  // Traced for a count of 3. First arrival: -1 becomes 2, is decremented to 1, and jumps. Second:
  // 1 becomes 0 and jumps. Third: 0 is reset to -1 and the run goes on, for three passes in all. A
  // count of 1 or less never jumps.
  if (entry->passCounter == 0) {
    entry->passCounter = -1;
    return;
  }
  if (entry->passCounter == -1) {
    entry->passCounter = count - 1;
    if (entry->passCounter <= 0) {
      entry->passCounter = -1;
      return;
    }
  }
  --entry->passCounter;
  Jump(label);
}

void ProgramRun::RunSample(std::string_view operands) {
  std::string_view cursor = operands;
  const std::string word = NextWord(cursor);
  SampleState& sample = Sample();
  const auto logAndReport = [](const std::string& line) {
    LogMessage(line);
    WriteReportLine(line);
  };
  // Prefix matching lets longer words such as "newer" or "printout" count too.
  if (word.starts_with("new")) {
    logAndReport(FormatText(kNewSampleMessage, sample.number));
    shell_.ShowSampleNumber(sample.number);
    sample.failures = 0;
    StartErrorsTableSample(sample.number);
  } else if (word.starts_with("print")) {
    logAndReport(FormatText(kSampleEndMessage, sample.number));
    logAndReport(FormatText(kSampleErrorsMessage, sample.failures));
    logAndReport(std::string(kSampleRuleMessage));
    logAndReport("");
    shell_.ShowMessageBox(FormatText(kSampleSummaryMessage, sample.number, sample.failures,
                                     sample.failures >= 2 ? 's' : ' '),
                          shell_.ApplicationName(), BoxButtons::kOk);
    // The next number is written to a file as well as shown, so a later run can pick it up.
    ++sample.number;
    WriteSampleNumberFile(sample.number);
    // The next run starts from the field: it goes on with the next number.
    shell_.ShowSampleNumber(sample.number);
  }
}

ProgramRun::Flow ProgramRun::RunSend(int keyword, std::string_view operands) {
  std::string_view cursor = operands;
  const bool raw = keyword == kSendRawKeyword;
  // "send" uses only its first word, while "sendraw" uses the whole operand text. Both have the
  // math value put in at '!'.
  const std::string text = InsertMathValue(raw ? operands : NextWord(cursor), mathValue_);
  const bool replyExpected = !AwaitsNoReply(text);
  // Raw lines go unframed. Framed lines switch to the closing mode when no reply is awaited.
  const int mode = raw ? kUnframedMode : replyExpected ? kFramedMode : kFramedClosingMode;
  if (SendCommand(text, mode) != 0) return Stop(RunEnd::kSendFailed);
  // When no reply is awaited, reply_ keeps the previous reply for the checks that follow.
  if (replyExpected) ReadReply(reply_, kReplyCapacity);
  return Flow::kNext;
}

// Handles "showerr name [<limit] text" and reports only when the counter's count exceeds the
// limit. The limit defaults to 0, a negative limit never reports, and an unknown counter counts 0.
void ProgramRun::RunShowerr(std::string_view operands) {
  std::string_view cursor = operands;
  const ErrorCounter* counter = program_.FindCounter(NextWord(cursor), currentFile_);
  cursor = SkipBlanks(cursor);
  int limit = 0;
  if (cursor.starts_with('<')) {
    cursor.remove_prefix(1);
    limit = DecimalValue(NextWord(cursor));
    cursor = SkipBlanks(cursor);
  }
  const int count = counter == nullptr ? 0 : counter->count;
  if (limit < 0 || count <= limit) return;
  // With count 5 and limit 3, this reads "*** 5 (3) 'text'".
  const std::string message =
      FormatText(kShowErrorsMessage, std::string(failurePrefix_).c_str(), count,
                 FormatText(kShowErrorsLimit, limit).c_str(), std::string(cursor).c_str());
  LogMessage(message);
  WriteReportLine(message);
  if (!quiet_ && !ReportEnabled()) {
    shell_.ShowMessageBox(message, shell_.ApplicationName(), BoxButtons::kOk);
  }
  // Only the excess is added to the sample, 2 in that example.
  Sample().failures += count - limit;
}

void ProgramRun::RunStat() {
  // Failures on the lines that follow stay out of the open file's count until the next "stat"
  // line.
  noCount_ = !noCount_;
  failurePrefix_ = quiet_ ? kQuietFailurePrefix : kFailurePrefix;
}

void ProgramRun::RunTitle(std::string_view operands) const {
  const std::string line = FormatText(kTitleMessage, std::string(operands).c_str());
  // A title reaches the log pane even while the run is quiet.
  if (quiet_) ResumeLogPane();
  LogMessage(line);
  if (quiet_) SuspendLogPane();
  WriteReportLine(line);
}

ProgramRun::Flow ProgramRun::RunCheck(int keyword, std::string_view operands) {
  const FailureWording wording{failurePrefix_, errorString_};
  // In demo mode, a plain check line runs against an empty reply.
  if (keyword == kCheckKeyword && program_.demo) reply_.clear();
  const CheckOutcome outcome =
      keyword == kCheckKeyword       ? CheckBlocksInOrder(reply_, operands, wording)
      : keyword == kCheckEachKeyword ? CheckEachValue(reply_, operands, wording)
                                     : CheckAnyValue(reply_, operands, wording);
  for (const std::string& message : outcome.messages) ShowUnlessQuiet(message);
  if (!outcome.failed) return Flow::kNext;

  // Counting in the open file is skipped after "stat", but the counter or sample is still counted
  // and the failure is still recorded below.
  if (!noCount_ && !stack_.empty()) ++stack_.back().failures;
  if (counter_ >= 0) {
    ++program_.counters[static_cast<std::size_t>(counter_)].count;
  } else {
    ++Sample().failures;
  }
  result_.failures.push_back({currentFile_, counter_, index_, outcome.messages});

  if (onerrorLabel_.empty()) return Flow::kNext;
  // With no prompt, any failure jumps. With a prompt, Yes jumps, No goes on and Cancel stops the
  // run.
  if (onerrorString_.empty()) {
    Jump(onerrorLabel_);
    return Flow::kNext;
  }
  const std::string caption = keyword == kCheckKeyword
                                  ? std::string(kContinueCaption)
                                  : FormatText(kGoToLabelCaption, onerrorLabel_.c_str());
  const BoxAnswer answer = shell_.ShowMessageBox(onerrorString_, caption, BoxButtons::kYesNoCancel);
  if (answer == BoxAnswer::kCancel) return Stop(RunEnd::kCancelled);
  if (answer == BoxAnswer::kYes) Jump(onerrorLabel_);
  return Flow::kNext;
}

// The pattern file's name is taken as an include's is: beside the program file that names it.
ProgramRun::Flow ProgramRun::RunDigitestLine(const std::string& file) {
  int failures = 0;
  std::ofstream output;
  // A run that stopped on an error (already shown) tested nothing: it fails the test, as a file
  // that cannot be opened does, rather than pass it with no failure counted.
  if (RunDigitest(IncludePath(CurrentFile().path, file), output, 0, failures) != 0) {
    // At least one failure is counted when RunDigitest returns non-zero, even if it counted none.
    failures = std::max(failures, 1);
  }
  if (failures == 0) return Flow::kNext;
  const std::string message = FormatText(kDigitestTestErrorsMessage, failures, file.c_str());
  LogMessage(message);
  WriteReportLine(message);
  result_.failures.push_back({currentFile_, counter_, index_, {message}});
  // Cancel stops the run here, before the failures reach the file, counter or sample counts,
  // though they are already in result_.
  if (!quiet_ && !ReportEnabled() &&
      shell_.ShowInfoBox(message, kDigitestBoxMilliseconds) == BoxAnswer::kCancel) {
    return Stop(RunEnd::kCancelled);
  }
  // "stat" keeps the failures out of the file's count only, as it does a check line's.
  if (!noCount_ && !stack_.empty()) stack_.back().failures += failures;
  if (counter_ >= 0) {
    program_.counters[static_cast<std::size_t>(counter_)].count += failures;
  } else {
    Sample().failures += failures;
  }
  return Flow::kNext;
}

void ProgramRun::RunDigiset(std::string_view operands) {
  std::string_view cursor = operands;
  const std::string option = NextWord(cursor);
  const std::string value = NextWord(cursor);
  DigitestSettings& settings = DigitestOptions();
  // An option matching neither entry changes nothing, but the current settings are still shown.
  if (option == kDigisetOptions[0]) {
    settings.timeoutText = value;
  } else if (option == kDigisetOptions[1]) {
    settings.linesText = value;
  }
  shell_.ShowDigitestSettings(settings.timeoutText, settings.linesText);
}

// The next line run is the one after the label's line.
void ProgramRun::Jump(std::string_view label) {
  // Labels are looked up in the current file only. A missing label is logged and the run simply
  // goes on with the next line.
  const ProgramLabel* target = program_.FindLabel(label, currentFile_);
  if (target == nullptr) {
    LogNotice(FormatText(kRunLabelMissingMessage, std::string(label).c_str(),
                         CurrentFile().path.c_str()));
    return;
  }
  // The loop's increment then makes the target's lineIndex the next line run.
  index_ = target->lineIndex - 1;
}

ProgramRun::Flow ProgramRun::Stop(RunEnd end) {
  result_.end = end;
  // The line recorded is the one that was running when the run stopped.
  result_.lineIndex = index_;
  return Flow::kStop;
}

void ProgramRun::ShowUnlessQuiet(const std::string& text) const {
  // While quiet, failures go to the log instead of a box.
  if (quiet_) {
    LogFailure(text);
  } else {
    ShowError(text);
  }
}

}  // namespace

RunResult RunTestProgram(const RunSettings& settings) {
  // A program sets the chip up as its lines say, whatever listened to the board before.
  NoteChipSetUpChanged();
  return ProgramRun(settings).Run();
}

}  // namespace corvex
