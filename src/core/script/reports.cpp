/*
 * Keeps one process-wide ReportState behind State(), so the open report stream, the errors table
 * being built and its header flags last from call to call. Report lines are appended and flushed
 * one at a time. The errors table is built in memory: StartErrorsTableSample, then
 * AppendErrorCounters for each program file, then WriteErrorsTable. That last call writes the
 * header only while it is due, and never over a file that already existed when it first ran. The
 * sample number file is read with strtol and clamped, and written through a temporary file that is
 * renamed over it.
 */
#include "script/reports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include "log/log.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// The longest part of the sample number file's first line that is read.
constexpr std::size_t kSampleLineCapacity = 63;

// One sample's three lines, kept column-aligned. Once full is set, no further counter is added
// until the next StartErrorsTableSample.
struct ErrorsTableLines {
  std::string names;
  std::string limits;
  std::string values;
  bool full = false;
};

// tableWritten records that WriteErrorsTable has already looked for an existing file, so only its
// first call consults the disk about the header.
struct ReportState {
  bool enabled = false;
  std::ofstream report;
  ErrorsTableLines table;
  bool headerDue = true;
  bool tableWritten = false;
};

// A function-local static, built on first call and shared by every function here.
ReportState& State() {
  static ReportState state;
  return state;
}

void LogNotWritten(std::string_view fileName) {
  LogNotice(FormatText(kReportNotWrittenMessage, std::string(fileName).c_str()));
}

bool FileExists(std::string_view fileName) {
  return std::ifstream(std::string(fileName)).is_open();
}

}  // namespace

void EnableReport() { State().enabled = true; }

bool ReportEnabled() { return State().enabled; }

void WriteReportLine(std::string_view text) {
  ReportState& state = State();
  if (!state.enabled) return;
  if (!state.report.is_open()) {
    state.report.open(std::string(kReportFileName), std::ios::out | std::ios::app);
  }
  state.report << text << '\n' << std::flush;
  // A failed open also lands here, because writing to an unopened stream sets its failure flags.
  if (!state.report) {
    LogNotWritten(kReportFileName);
    // Closed, so that the next line tries the file again.
    state.report.close();
    // Dropping the failure flags lets the check above judge only the next line's own open and
    // write.
    state.report.clear();
  }
}

void StartErrorsTableSample(int sampleNumber) {
  // For sample 7 the lines become "sample", "limit" and "7", and full is reset so counters can be
  // added again.
  State().table = {"sample", "limit", FormatText("%d", sampleNumber), false};
}

void AppendErrorCounters(const ProgramStore& program, int fileIndex) {
  ErrorsTableLines& table = State().table;
  for (const ErrorCounter& counter : program.counters) {
    // Once full, every later counter is skipped, even one short enough to fit.
    if (counter.fileIndex != fileIndex || table.full) continue;
    const std::string name = ", " + counter.prefix + counter.name;
    const std::string limit = FormatText(", %d", counter.limit);
    const std::string value = FormatText(", %d", counter.count);
    const auto fits = [](const std::string& line, const std::string& more) {
      // For example, names at 500 characters plus ", E12" (5) gives 505, which fits; ",
      // LONGNAME1234" (14) gives 514, which is over 511.
      return line.size() + more.size() <= kErrorsTableLineCapacity;
    };
    // All three lines are tested first, so a counter adds a column to every line or to none.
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
  // On the first call, an existing file is taken to hold its header already, so only values lines
  // are added to it.
  if (!state.tableWritten && FileExists(kErrorsTableFileName)) state.headerDue = false;
  state.tableWritten = true;
  std::ofstream file(std::string(kErrorsTableFileName), std::ios::out | std::ios::app);
  if (state.headerDue) {
    for (const ErrorCounter& counter : program.counters) {
      file << counter.prefix << counter.name << " - " << counter.message << '\n';
    }
    file << '\n' << state.table.names << '\n' << state.table.limits << '\n';
  }
  file << state.table.values << '\n' << std::flush;
  // The header stays due after a failed write, so the next call writes it again.
  if (!file) {
    LogNotWritten(kErrorsTableFileName);
    return;
  }
  state.headerDue = false;
}

std::optional<int> ReadSampleNumberFile() {
  std::ifstream file{std::string(kSampleNumberFileName)};
  if (!file.is_open()) return std::nullopt;
  std::string line;
  // An empty file leaves line empty, which strtol reads as 0.
  std::getline(file, line);
  if (line.size() > kSampleLineCapacity) line.resize(kSampleLineCapacity);
  // As the C library's atoi reads it, without its undefined overflow.
  const long value = std::strtol(line.c_str(), nullptr, 10);
  // An out-of-range text such as "99999999999" ends up as the int maximum rather than wrapping.
  return static_cast<int>(
      std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void WriteSampleNumberFile(int number) {
  const std::string target(kSampleNumberFileName);
  const std::string temporary = target + ".new";
  {
    // The inner scope closes the file before the rename.
    std::ofstream file(temporary, std::ios::out | std::ios::trunc);
    file << number << '\n' << std::flush;
    if (!file) {
      LogNotWritten(kSampleNumberFileName);
      std::remove(temporary.c_str());
      return;
    }
  }
  // When the rename fails, the temporary file is removed and the target is not touched by this
  // function.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    LogNotWritten(kSampleNumberFileName);
    std::remove(temporary.c_str());
  }
}

// Assigning a fresh state replaces the report stream, so the next report line opens the file
// again.
void ResetReports() { State() = ReportState{}; }

}  // namespace corvex
