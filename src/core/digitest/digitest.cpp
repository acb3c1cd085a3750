#include "digitest/digitest.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "digitest/digitest_format.h"
#include "digitest/digitest_results.h"
#include "link/link.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "program/program_loader.h"
#include "reports/reports.h"
#include "shell/shell.h"
#include "text/blanks.h"
#include "text/format_text.h"

namespace corvex {
namespace {

struct DigitestState {
  DigitestSettings settings;
  int cancelFlag = 0;
  int exchangeModeDepth = 0;  // runs (the outer one and its includes) in the exchange mode
  int includeDepth = 0;       // levels of include below the outermost pattern file
};

DigitestState digitest;

// "Cancel" on the page, or a stop request (a signal to corvex-cli).
bool Cancelled() { return digitest.cancelFlag != 0 || StopRequested(); }

constexpr std::string_view kPatternFilter = "Test Program (*.tpat)|*.tpat|All Files (*.*)|*.*||";
constexpr int kProgressEvery = 5000;
// A board that keeps answering "test ready:" is asked this often before the run gives up.
constexpr int kMaxReadyAnswers = 16;

Bits SignalMask(std::size_t signals) {
  return signals >= kMaxDigitestSignals ? ~Bits{0} : (Bits{1} << signals) - 1;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Reads one line at a time, its line end (LF or CR LF) removed, counting lines.
class PatternFile {
 public:
  explicit PatternFile(const std::string& path) {
    errno = 0;
    file_.open(path, std::ios::binary);
    if (!file_.is_open()) {
      problem_ = std::strerror(errno != 0 ? errno : ENOENT);
      return;
    }
    // A folder opens as a stream on this system and then reads as an empty file.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      file_.close();
      problem_ = std::strerror(EISDIR);
    }
  }
  [[nodiscard]] bool IsOpen() const { return problem_.empty(); }
  // Why it could not be opened, in the system's words.
  [[nodiscard]] const std::string& Problem() const { return problem_; }
  bool Next(std::string& line) {
    if (!std::getline(file_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number_;
    return true;
  }
  void Rewind() {
    file_.clear();
    file_.seekg(0);
    number_ = 0;
  }
  [[nodiscard]] int Number() const { return number_; }

 private:
  std::ifstream file_;
  std::string problem_;
  int number_ = 0;
};

// The first character of a pattern's text that stands for no hexadecimal digit (blanks apart);
// the conversion skips it, so a typo would otherwise pass unseen. 0 when there is none.
char FirstNonHexCharacter(std::string_view text) {
  for (const char c : text) {
    if (!IsHexDigit(c) && !IsSpaceOrTab(c)) return c;
  }
  return 0;
}

void RemoveResultFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

// While patterns are exchanged, frames go to the file only, the pane rests and reads wait for
// the board's whole answer; every way out of a run puts the link and the pane back.
class ExchangeMode {
 public:
  ExchangeMode() = default;
  ExchangeMode(const ExchangeMode&) = delete;
  ExchangeMode& operator=(const ExchangeMode&) = delete;
  ~ExchangeMode() { End(); }

  void Begin(int seconds) {
    const LinkModes waiting{
        .showFrames = false, .timeouts = TimeoutMode::kWait, .waitSeconds = seconds};
    if (!active_ && digitest.exchangeModeDepth++ == 0) {
      linkModes_.emplace(waiting, LinkModes{});
      SuspendLogPane();
    } else {
      portSetWaitMode(seconds);
    }
    active_ = true;
  }
  // An included file's run leaves the mode to the file that included it.
  void End() {
    if (!active_) return;
    active_ = false;
    if (--digitest.exchangeModeDepth > 0) return;
    linkModes_.reset();
    ResumeLogPane();
  }

 private:
  bool active_ = false;
  std::optional<LinkModeScope> linkModes_;  // the outermost run's
};

class DigitestRun {
 public:
  DigitestRun(std::string path, std::ofstream& output, int included, int& failureCount)
      : path_(std::move(path)),
        out_(output),
        included_(included != 0),
        callerFailures_(failureCount) {}

  int Run();

 private:
  enum class Body { kNone, kNeedPinTypes, kOpen, kEnded };
  enum class Step { kGoOn, kFinish, kStop };

  struct PacketLine {
    bool pinTypes = false;
    std::string written;  // the line as the file has it (comment cut)
    std::string sent;     // its digits in the board's request order
    Bits bits = 0;        // in file signal order
    Bits mask = 0;
    int lineNumber = 0;
    char notHex = 0;  // the pattern's first character that is no hexadecimal digit
  };

  void FirstPass();
  Step SecondPass();
  Step Line(const std::string& raw);
  Step HandleDirective(const std::string& raw);
  Step StructureError(const std::string& message);
  Step Include(std::string_view name);
  Step StartBody(std::string_view text);
  Step AskForSignalList();
  void Add(bool pinTypes, std::string_view written, std::string_view digits);
  void SendPacket();
  void TakeReply(std::string_view reply);
  void WritePinTypes(const PacketLine& line);
  [[nodiscard]] std::optional<Bits> TakeAnswer(std::string_view& rest,
                                               const PacketLine& line) const;
  void Compare(const PacketLine& line, Bits returned);
  void NoAnswer(const PacketLine& line);
  void PatternDone(const PacketLine& line);
  void EndTest();
  void RemoveResults() const;
  int Stop();
  int Finish();

  [[nodiscard]] std::string TimeText() const {
    return FormatText("%g", static_cast<double>(patternCounter_) * timeStep_);
  }
  [[nodiscard]] std::size_t Signals() const { return names_.size(); }

  std::string path_;
  std::ofstream& out_;
  bool included_;
  int& callerFailures_;
  PatternFile file_{path_};
  ExchangeMode exchange_;

  int linesPerPacket_ = 4;
  int timeoutSeconds_ = 1;
  std::vector<Bits> patterns_;
  Bits inOut_ = 0;
  std::vector<std::string> names_;
  std::vector<int> xrf_;
  Bits mask_ = 0;
  Bits pinTypes_ = 0;
  std::vector<Tolerance> tolerances_;
  bool tolerancesOn_ = false;
  double timeStep_ = 0;
  bool timeStepSet_ = false;
  int debug_ = 0;
  Body body_ = Body::kNone;
  bool boardAsked_ = false;  // "CC" went out: the board is in a test until "$"
  bool testEnded_ = false;
  bool neverRead_ = false;
  int unanswered_ = 0;
  std::vector<PacketLine> packet_;
  int patternCounter_ = 0;
  int differences_ = 0;
  int failures_ = 0;
  std::vector<DigitestRow> rows_;
};

int DigitestRun::Run() {
  if (CheckDigitestLines(digitest.settings.linesText) != 0) return 1;
  if (!file_.IsOpen()) {
    LogNotice(FormatText(kCanNotOpenPatternMessage, path_.c_str(), file_.Problem().c_str()));
    ++failures_;
    neverRead_ = true;
    return Finish();
  }
  linesPerPacket_ = std::atoi(digitest.settings.linesText.c_str());
  // A wait of 0 would be no limit at all: a silent board would hold the run for ever.
  timeoutSeconds_ = std::max(1, std::atoi(digitest.settings.timeoutText.c_str()));
  if (!included_) {
    out_.open(path_ + std::string(kOutFileSuffix), std::ios::trunc);
  }
  try {
    FirstPass();
  } catch (const std::bad_alloc&) {
    ShowError(FormatText(kOutOfMemoryMessage, 0));
    return Stop();
  }
  file_.Rewind();
  Step step = Step::kFinish;
  try {
    step = SecondPass();
  } catch (const std::bad_alloc&) {
    ShowError(FormatText(kOutOfMemoryMessage, 1));
    return Stop();
  }
  if (step == Step::kStop) return Stop();
  return Finish();
}

void DigitestRun::FirstPass() {
  std::string raw;
  while (file_.Next(raw)) {
    const PatternLine line = ClassifyPatternLine(raw);
    if (line.kind == PatternLineKind::kPinTypes) {
      inOut_ |= ~BitsFromHex(line.text) & SignalMask(4 * HexDigitCount(line.text));
    } else if (line.kind == PatternLineKind::kPattern) {
      patterns_.push_back(BitsFromHex(line.text));
    }
  }
}

DigitestRun::Step DigitestRun::SecondPass() {
  std::string raw;
  while (!Cancelled() && file_.Next(raw)) {
    const Step step = Line(raw);
    if (step != Step::kGoOn) return step;
  }
  return Step::kFinish;
}

DigitestRun::Step DigitestRun::Line(const std::string& raw) {
  const PatternLine line = ClassifyPatternLine(raw);
  switch (line.kind) {
    case PatternLineKind::kSkip:
      return Step::kGoOn;
    case PatternLineKind::kDirective:
      return HandleDirective(raw);
    case PatternLineKind::kComment:
      out_ << raw << '\n';
      return Step::kGoOn;
    case PatternLineKind::kMask:
      out_ << raw << '\n';
      mask_ = BitsFromHex(line.text);
      return Step::kGoOn;
    case PatternLineKind::kInvalid:
      out_ << FormatText(kInvalidLineLine, path_.c_str(), file_.Number(),
                         std::string(line.text).c_str())
           << '\n';
      ++failures_;
      return Step::kFinish;
    case PatternLineKind::kInclude:
      if (body_ == Body::kNeedPinTypes || body_ == Body::kOpen) {
        return StructureError(FormatText(kIncludeInBodyLine, path_.c_str()));
      }
      if (line.text.empty()) return StructureError(FormatText(kMissingFileNameLine, path_.c_str()));
      return Include(line.text);
    default:
      break;
  }
  if (line.kind != PatternLineKind::kNames) {
    if (body_ == Body::kNone) return StructureError(FormatText(kBodyStartLine, path_.c_str()));
    if (body_ == Body::kNeedPinTypes && line.kind != PatternLineKind::kPinTypes) {
      return StructureError(FormatText(kPinTypesLine, path_.c_str()));
    }
  } else if (body_ == Body::kNeedPinTypes) {
    return StructureError(FormatText(kPinTypesLine, path_.c_str()));
  }
  switch (line.kind) {
    case PatternLineKind::kNames:
      return StartBody(line.text);
    case PatternLineKind::kPinTypes:
      body_ = Body::kOpen;
      Add(true, "." + std::string(line.text), line.text);
      break;
    case PatternLineKind::kBodyEnd:
      body_ = Body::kEnded;
      break;
    default:  // a pattern
      Add(false, line.text, line.text);
      break;
  }
  if (static_cast<int>(packet_.size()) >= linesPerPacket_) SendPacket();
  return Step::kGoOn;
}

DigitestRun::Step DigitestRun::HandleDirective(const std::string& raw) {
  const Directive directive = ParseDirective(ClassifyPatternLine(raw).text);
  const std::string argument(directive.argument);
  switch (directive.kind) {
    case DirectiveKind::kInvalid:
      ShowError(FormatText(kInvalidDirectiveMessage, argument.c_str()));
      return Step::kStop;
    case DirectiveKind::kDebug:
      debug_ = std::atoi(argument.c_str());
      break;
    case DirectiveKind::kTimestep:
      if (patternCounter_ > 0) {
        ShowError(kTimestepAfterPatternsMessage);
        return Step::kStop;
      }
      if (timeStepSet_) {
        ShowError(kTimestepRedefinedMessage);
        return Step::kStop;
      }
      timeStepSet_ = true;
      // A step that is no positive number gives no times, as no step at all.
      timeStep_ = std::max(0.0, std::strtod(argument.c_str(), nullptr) * 1e-9);
      break;
    case DirectiveKind::kTitle:
      break;
    case DirectiveKind::kTolerances: {
      ShowError(kTolerancesWarning);
      if (names_.empty()) {
        ShowError(kNamesNotDefinedMessage);
        return Step::kStop;
      }
      std::string error;
      auto tolerances = ParseTolerances(argument, names_, error);
      if (!tolerances) {
        ShowError(error);
        ShowError(kBadTolerancesMessage);
        return Step::kStop;
      }
      tolerances_ = std::move(*tolerances);
      tolerancesOn_ = true;
      break;
    }
  }
  out_ << raw << '\n';
  return Step::kGoOn;
}

DigitestRun::Step DigitestRun::StructureError(const std::string& message) {
  out_ << message << '\n';
  ++failures_;
  return Step::kFinish;
}

DigitestRun::Step DigitestRun::Include(std::string_view name) {
  if (digitest.includeDepth >= kMaxDigitestIncludeDepth)
    return StructureError(FormatText(kIncludeDepthLine, path_.c_str()));
  // What this file has sent so far is answered before the included file talks to the board.
  if (!packet_.empty()) SendPacket();
  out_ << kIncludeMarker << name << '\n';
  ++digitest.includeDepth;
  const int result = RunDigitest(IncludePath(path_, name), out_, 1, failures_);
  --digitest.includeDepth;
  return result == 0 ? Step::kGoOn : Step::kStop;
}

DigitestRun::Step DigitestRun::StartBody(std::string_view text) {
  for (std::string& name : SplitSignalNames(text)) {
    if (name.empty()) continue;
    if (names_.size() >= kMaxDigitestSignals) {
      ShowError(FormatText(kTooManyNamesMessage, static_cast<int>(kMaxDigitestSignals),
                           path_.c_str(), file_.Number()));
      return Step::kStop;
    }
    names_.push_back(std::move(name));
  }
  body_ = Body::kNeedPinTypes;
  // Lines of an earlier body go out under the request order they were built for.
  if (!packet_.empty()) SendPacket();
  return AskForSignalList();
}

DigitestRun::Step DigitestRun::AskForSignalList() {
  std::string reply;
  int asked = 0;
  DropStaleInput();
  do {
    if (ExchangeCommand(kSignalListCommand, reply) != 0) return Step::kStop;
    boardAsked_ = true;
  } while (reply.find(kTestReadyText) != std::string::npos && ++asked < kMaxReadyAnswers);
  exchange_.Begin(timeoutSeconds_);
  const std::size_t colon = reply.find(':');
  if (reply.empty() || colon == std::string::npos ||
      reply.find(kTestReadyText) != std::string::npos) {
    ShowError(FormatText(kNoSignalListMessage, path_.c_str()));
    return Step::kStop;
  }
  std::string_view list = std::string_view(reply).substr(colon + 1);
  list = list.substr(0, std::min(list.find(';'), list.find_first_of("\r\n")));
  xrf_.clear();
  bool missing = false;
  if (!list.empty()) {
    for (const std::string& name : SplitSignalNames(list)) {
      if (xrf_.size() >= kMaxDigitestSignals) {
        ShowError(kTooManyRequestedMessage);
        return Step::kStop;
      }
      if (name.empty()) {
        xrf_.push_back(-1);
        continue;
      }
      const auto found = std::find(names_.begin(), names_.end(), name);
      if (found == names_.end()) {
        ShowError(FormatText(kSignalNotAvailableMessage, name.c_str(), path_.c_str()));
        missing = true;
        xrf_.push_back(-1);
      } else {
        xrf_.push_back(static_cast<int>(found - names_.begin()));
      }
    }
  }
  if (missing) {
    ShowError(kAbortingMessage);
    return Step::kStop;
  }
  return Step::kGoOn;
}

// The line's bits in request order: slot i carries file signal xrf[i], an empty slot 0.
void DigitestRun::Add(bool pinTypes, std::string_view written, std::string_view digits) {
  const Bits bits = BitsFromHex(digits);
  Bits slots = 0;
  for (std::size_t i = 0; i < xrf_.size(); ++i) {
    if (xrf_[i] >= 0 && ((bits >> xrf_[i]) & 1U) != 0) slots |= Bits{1} << i;
  }
  packet_.push_back({pinTypes, std::string(written),
                     HexFromBits(slots, DigitsForSignals(xrf_.size())), bits, mask_, file_.Number(),
                     pinTypes ? '\0' : FirstNonHexCharacter(digits)});
}

void DigitestRun::SendPacket() {
  std::string text;
  for (const PacketLine& line : packet_) {
    text += line.pinTypes ? '.' : ':';
    text += line.sent;
  }
  text += ';';
  // Whatever came after its read gave up belongs to an earlier packet, never to this one.
  DropStaleInput();
  std::string reply;
  if (SendCommand(text, kUnframedMode) == 0) ReadReply(reply, text.size());
  const bool whole = reply.size() == text.size();
  TakeReply(whole ? std::string_view(reply) : std::string_view());
  // An answer that did not come whole in time may still be on its way; it is let pass before
  // the next packet goes out, so that it cannot be read as that packet's answer.
  if (!whole) DropStaleInput(timeoutSeconds_ * 1000);
  packet_.clear();
}

// Walks the answer beside the packet's lines: it has their layout, ':' or '.' before each. From
// the first line it cannot read on (an empty answer: the first), the patterns go unanswered.
void DigitestRun::TakeReply(std::string_view reply) {
  std::string_view rest = reply;
  bool readable = !rest.empty();
  for (const PacketLine& line : packet_) {
    if (line.pinTypes) {
      WritePinTypes(line);
      if (!readable) continue;
      if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
      const std::size_t end = rest.find_first_of(",.:;");
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
      continue;
    }
    std::optional<Bits> returned;
    if (readable) returned = TakeAnswer(rest, line);
    readable = returned.has_value();
    if (returned) {
      Compare(line, *returned);
    } else {
      NoAnswer(line);
    }
  }
}

void DigitestRun::WritePinTypes(const PacketLine& line) {
  pinTypes_ = line.bits;
  out_ << line.written;
  if (timeStep_ > 0) out_ << "  (" << TimeText() << ')';
  out_ << '\n';
}

// The pattern's answer at the front of `rest`, in file signal order, `rest` moved past it.
std::optional<Bits> DigitestRun::TakeAnswer(std::string_view& rest, const PacketLine& line) const {
  if (rest.empty() || rest.front() == ';') return std::nullopt;
  if (rest.front() == ':') rest.remove_prefix(1);
  const std::size_t count = line.sent.size();
  if (rest.size() < count ||
      !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(count), IsHexDigit)) {
    return std::nullopt;
  }
  const Bits slots = BitsFromHex(rest.substr(0, count));
  rest.remove_prefix(count);
  if (!rest.empty() && rest.front() != ';') rest.remove_prefix(1);
  Bits returned = line.bits;
  for (std::size_t i = 0; i < xrf_.size(); ++i) {
    if (xrf_[i] < 0) continue;
    const Bits bit = Bits{1} << xrf_[i];
    returned = ((slots >> i) & 1U) != 0 ? returned | bit : returned & ~bit;
  }
  return returned;
}

void DigitestRun::Compare(const PacketLine& line, Bits returned) {
  const Bits signals = SignalMask(Signals());
  DigitestRow row{
      line.bits & signals, (line.bits ^ returned) & signals, 0, line.mask, pinTypes_, false, false};
  if (row.differences != 0) {
    row.differed = true;
    ++differences_;
    row.failures = row.differences & ~line.mask;
    if (row.failures != 0 && tolerancesOn_ && !patterns_.empty()) {
      // A bit is forgiven when the expected value stands that near in the pattern list.
      const auto index = static_cast<long>(patternCounter_);
      const auto last = static_cast<long>(patterns_.size()) - 1;
      for (std::size_t s = 0; s < Signals(); ++s) {
        const Bits bit = Bits{1} << s;
        if ((row.failures & bit) == 0) continue;
        const Tolerance tolerance = s < tolerances_.size() ? tolerances_[s] : Tolerance{};
        const long from = std::max(0L, index - tolerance.before);
        const long to = std::min(last, index + tolerance.after);
        for (long j = from; j <= to; ++j) {
          if ((patterns_[static_cast<std::size_t>(j)] & bit) == (returned & bit)) {
            row.failures &= ~bit;
            break;
          }
        }
      }
    }
    row.failed = row.failures != 0;
  }

  out_ << line.written;
  if (row.differed) {
    const std::size_t digits = std::max(HexDigitCount(line.written), DigitsForSignals(Signals()));
    out_ << " ??? " << HexFromBits(returned, digits);
  }
  if (row.failed) {
    ++failures_;
    std::string marks;
    for (std::size_t s = 0; s < Signals(); ++s) {
      marks += ((row.differences >> s) & 1U) != 0 ? '1' : '0';
      marks += ((row.failures >> s) & 1U) != 0 ? '1' : '0';
    }
    out_ << " \t(line=" << line.lineNumber << " #" << differences_;
    if (timeStep_ > 0) out_ << " @ " << TimeText();
    out_ << ") *** Error " << marks;
  } else if (row.differed && differences_ % 10 == 0) {
    out_ << "\t#sample=" << differences_;
  }
  out_ << '\n';
  rows_.push_back(row);
  PatternDone(line);
}

void DigitestRun::NoAnswer(const PacketLine& line) {
  out_ << line.written << kNoAnswerMark << '\n';
  ++failures_;
  ++unanswered_;
  PatternDone(line);
}

// After the pattern's own output line: the warning about a character its conversion skipped.
void DigitestRun::PatternDone(const PacketLine& line) {
  if (line.notHex != 0) out_ << FormatText(kNotHexDigitLine, line.notHex, line.lineNumber) << '\n';
  ++patternCounter_;
  if (patternCounter_ % kProgressEvery == 0) LogMessage(FormatText("%d", patternCounter_));
  CurrentShell().PatternsCompared(path_, patternCounter_, static_cast<int>(patterns_.size()));
}

// Once "CC" has gone out, every way out of the run ends the test, so the board never waits in
// the middle of one for the next run.
// A port closed since "CC" went out was lost with the board behind it: "$" would find no board,
// only the error of a port that cannot be opened once more.
void DigitestRun::EndTest() {
  if (!boardAsked_ || testEnded_ || !PortIsOpen()) return;
  testEnded_ = true;
  DropStaleInput();
  if (SendCommand(kEndTestText, kUnframedMode) == 0) {
    std::string answer;
    ReadReply(answer, 1);
  }
}

// A run that stopped leaves no signal table or waveform, not even an earlier run's beside its
// new ".out".
void DigitestRun::RemoveResults() const {
  RemoveResultFile(path_ + std::string(kSignalFileSuffix));
  RemoveResultFile(path_ + std::string(kWaveformFileSuffix));
}

// An error already shown ends the run here.
int DigitestRun::Stop() {
  EndTest();
  exchange_.End();
  RemoveResults();
  return 1;
}

int DigitestRun::Finish() {
  if (!packet_.empty() && !Cancelled()) SendPacket();
  EndTest();
  out_ << kFileEndRule << '\n' << path_ << ": " << failures_ << " errors.\n";
  callerFailures_ += failures_;
  exchange_.End();
  if (!included_) {
    out_ << kTotalRule << '\n' << "Total of " << callerFailures_ << " errors.\n";
    out_.close();
  }
  const bool cancelled = Cancelled();
  if (cancelled || neverRead_) {
    RemoveResults();
    return cancelled ? 1 : 0;
  }
  // Rows need every pattern of the file compared with its own answer.
  const bool answered =
      unanswered_ == 0 && static_cast<std::size_t>(patternCounter_) == patterns_.size();
  const SignalTable table{names_, inOut_, debug_, timeStep_, rows_};
  WriteSignalFile(path_ + std::string(kSignalFileSuffix), table, answered && timeStep_ > 0);
  if (answered) {
    WriteValueChangeDump(path_ + std::string(kWaveformFileSuffix), table);
  } else {
    RemoveResultFile(path_ + std::string(kWaveformFileSuffix));
  }
  LogMessage(FormatText(kDigitestDoneMessage, path_.c_str()));
  return 0;
}

}  // namespace

DigitestSettings& DigitestOptions() { return digitest.settings; }

int DigitestCancelFlag() { return digitest.cancelFlag; }
void SetDigitestCancelFlag(int flag) { digitest.cancelFlag = flag; }

int CheckDigitestLines(std::string_view linesText) {
  const int lines = std::atoi(std::string(linesText).c_str());
  if (lines > kMaxDigitestLines) {
    ShowError(FormatText(kTooManyLinesMessage, kMaxDigitestLines));
    return 1;
  }
  if (lines < 1) {
    ShowError(FormatText(kTooFewLinesMessage, lines));
    return 1;
  }
  return 0;
}

int RunDigitest(const std::string& path, std::ofstream& output, int included, int& failureCount) {
  return DigitestRun(path, output, included, failureCount).Run();
}

std::string PatternFileProblem(const std::string& path) { return PatternFile(path).Problem(); }

std::optional<int> SelectAndRunDigitest(const DigitestSettings& fields) {
  if (CheckDigitestLines(fields.linesText) != 0) return std::nullopt;
  const std::string path = CurrentShell().ChooseFileToOpen(kPatternFilter);
  if (path.empty()) return std::nullopt;
  digitest.settings = fields;
  digitest.cancelFlag = 0;
  int failures = 0;
  std::ofstream output;
  // A run stopped on an error has shown it; its count would report a board never tested as
  // passed.
  if (RunDigitest(path, output, 0, failures) != 0) return std::nullopt;
  const std::string line = FormatText(kDigitestErrorsMessage, failures, path.c_str());
  LogMessage(line);
  WriteReportLine(line);
  return failures;
}

void CancelDigitest() {
  ResumeLogPane();
  digitest.cancelFlag = 1;
  LogMessage(kDigitestCanceledMessage);
  WriteReportLine(kDigitestCanceledMessage);
}

void ResetDigitest() { digitest = DigitestState{}; }

}  // namespace corvex
