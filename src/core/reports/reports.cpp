#include "reports/reports.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "files/write_failures.h"
#include "log/log.h"
#include "script/tokens.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// The longest part of the sample number file's first line that is read.
constexpr std::size_t kSampleLineCapacity = 63;

struct ErrorsTableLines {
  std::string names;
  std::string limits;
  std::string values;
  bool full = false;
};

constexpr std::array<std::string_view, 3> kReportFileNames = {kReportFileName, kErrorsTableFileName,
                                                              kSampleNumberFileName};

struct ReportState {
  bool enabled = false;
  ErrorsTableLines table;
  bool headerDue = true;
  bool tableWritten = false;
  // While a program runs: the three files, in the order of kReportFileNames.
  std::array<FileLock, 3> held;
  // Which of them the run has written, in the same order.
  std::array<bool, 3> written{};
};

ReportState& State() {
  static ReportState state;
  return state;
}

std::size_t ReportFileIndex(std::string_view fileName) {
  return static_cast<std::size_t>(std::ranges::find(kReportFileNames, fileName) -
                                  kReportFileNames.begin());
}

// The lock on `fileName` while a program runs, else nullptr. Every write of a held file goes
// through it: closing any other descriptor of the file would drop the lock.
FileLock* Held(std::string_view fileName) {
  FileLock& lock = State().held.at(ReportFileIndex(fileName));
  return lock.Holds() ? &lock : nullptr;
}

// The Part's log line, and the user told (once) why.
void NotWritten(std::string_view fileName, int error) {
  LogMessage(FormatText(kReportNotWrittenMessage, std::string(fileName).c_str()));
  TellFileProblem({std::string(fileName), 0, error});
}

// Notes that the run wrote `fileName` when `error` is 0; returns `error`.
int NoteWritten(std::string_view fileName, int error) {
  if (error == 0) State().written.at(ReportFileIndex(fileName)) = true;
  return error;
}

// Appends `text` whole to the file; 0, or the system's errno.
int AppendReport(std::string_view fileName, std::string_view text) {
  if (const FileLock* lock = Held(fileName)) return NoteWritten(fileName, lock->Write(text));
  return NoteWritten(fileName, AppendToFile(std::string(fileName), text));
}

// A file that the hold made for this run and nothing has written yet is no earlier table.
bool ErrorsTableExists() {
  if (const FileLock* lock = Held(kErrorsTableFileName); lock != nullptr && lock->Created()) {
    return !lock->Empty();
  }
  struct stat status {};
  return ::stat(std::string(kErrorsTableFileName).c_str(), &status) == 0;
}

}  // namespace

bool ProgramWritesReports(const ProgramStore& program) {
  if (ReportEnabled()) return true;
  return std::any_of(program.lines.begin(), program.lines.end(), [](const ProgramLine& line) {
    std::string_view operands = line.Operands();
    std::string operand;
    TakeWord(operands, operand);
    return line.keyword == kReportKeyword || line.keyword == kXcelKeyword ||
           (line.keyword == kSampleKeyword && operand.starts_with("print"));
  });
}

std::optional<FileProblem> HoldReportFiles() {
  ReportState& state = State();
  state.written = {};
  for (std::size_t index = 0; index < kReportFileNames.size(); ++index) {
    auto taken =
        FileLock::Take(std::string(kReportFileNames.at(index)), FileLock::Access::kReadWrite);
    if (auto* problem = std::get_if<FileProblem>(&taken)) {
      ReleaseReportFiles();
      return std::move(*problem);
    }
    state.held.at(index) = std::move(std::get<FileLock>(taken));
  }
  return std::nullopt;
}

void ReleaseReportFiles() {
  for (FileLock& lock : State().held) {
    // Taking the lock made the file: one the run did not write goes again.
    if (lock.Holds() && lock.Created() && lock.Empty()) ::unlink(lock.Path().c_str());
    lock.Release();
  }
}

std::variant<ReportFilesHold, FileProblem> ReportFilesHold::Take(const ProgramStore& program) {
  if (!ProgramWritesReports(program)) return ReportFilesHold(false);
  if (auto problem = HoldReportFiles()) return std::move(*problem);
  return ReportFilesHold(true);
}

ReportFilesHold::ReportFilesHold(ReportFilesHold&& other) noexcept
    : holds_(std::exchange(other.holds_, false)) {}

ReportFilesHold::~ReportFilesHold() {
  if (holds_) ReleaseReportFiles();
}

std::vector<std::string_view> ReportFilesWritten() {
  std::vector<std::string_view> names;
  for (std::size_t index = 0; index < kReportFileNames.size(); ++index) {
    if (State().written.at(index)) names.push_back(kReportFileNames.at(index));
  }
  return names;
}

void EnableReport() { State().enabled = true; }

bool ReportEnabled() { return State().enabled; }

void WriteReportLine(std::string_view text) {
  if (!State().enabled) return;
  const std::string line = std::string(text) + '\n';
  if (const int error = AppendReport(kReportFileName, line); error != 0) {
    NotWritten(kReportFileName, error);
  }
}

void StartErrorsTableSample(int sampleNumber) {
  State().table = {"sample", "limit", FormatText("%d", sampleNumber), false};
}

void AppendErrorCounters(const ProgramStore& program, int fileIndex) {
  ErrorsTableLines& table = State().table;
  for (const ErrorCounter& counter : program.counters) {
    if (counter.fileIndex != fileIndex || table.full) continue;
    const std::string name = ", " + counter.prefix + counter.name;
    const std::string limit = FormatText(", %d", counter.limit);
    const std::string value = FormatText(", %d", counter.count);
    const auto fits = [](const std::string& line, const std::string& more) {
      return line.size() + more.size() <= kErrorsTableLineCapacity;
    };
    if (!fits(table.names, name) || !fits(table.limits, limit) || !fits(table.values, value)) {
      table.full = true;
      LogNotice(FormatText(kErrorsTableFullMessage, (counter.prefix + counter.name).c_str()));
      continue;
    }
    table.names += name;
    table.limits += limit;
    table.values += value;
  }
}

void WriteErrorsTable(const ProgramStore& program) {
  ReportState& state = State();
  if (!state.tableWritten && ErrorsTableExists()) state.headerDue = false;
  state.tableWritten = true;
  std::string text;
  if (state.headerDue) {
    for (const ErrorCounter& counter : program.counters) {
      text += counter.prefix + counter.name + " - " + counter.message + '\n';
    }
    text += '\n' + state.table.names + '\n' + state.table.limits + '\n';
  }
  text += state.table.values + '\n';
  if (const int error = AppendReport(kErrorsTableFileName, text); error != 0) {
    NotWritten(kErrorsTableFileName, error);
    return;
  }
  state.headerDue = false;
}

std::optional<int> ReadSampleNumberFile() {
  std::string line;
  if (const FileLock* lock = Held(kSampleNumberFileName)) {
    // Made by the hold: there was no file.
    if (lock->Created() && lock->Empty()) return std::nullopt;
    const auto start = lock->ReadStart(kSampleLineCapacity);
    if (!start) return std::nullopt;
    line = start->substr(0, start->find('\n'));
  } else {
    std::ifstream file{std::string(kSampleNumberFileName)};
    if (!file.is_open()) return std::nullopt;
    std::getline(file, line);
  }
  if (line.size() > kSampleLineCapacity) line.resize(kSampleLineCapacity);
  // As the C library's atoi reads it, without its undefined overflow.
  const long value = std::strtol(line.c_str(), nullptr, 10);
  return static_cast<int>(
      std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void WriteSampleNumberFile(int number) {
  const int error = NoteWritten(
      kSampleNumberFileName, ReplaceFile(std::string(kSampleNumberFileName),
                                         FormatText("%d\n", number), Held(kSampleNumberFileName)));
  if (error != 0) NotWritten(kSampleNumberFileName, error);
}

void ResetReports() {
  ReleaseReportFiles();
  State() = ReportState{};
}

}  // namespace corvex
