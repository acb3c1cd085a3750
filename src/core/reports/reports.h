// The three files test programs leave in the current directory: the report (one line per
// title, sample and error summary), the errors table (one row of error counts per sample) and
// the number of the next sample. Their state lasts as long as the application.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "files/file_lock.h"
#include "script/program_store.h"

namespace corvex {

inline constexpr std::string_view kReportFileName = "VELTA-report.txt";
inline constexpr std::string_view kErrorsTableFileName = "VELTA-errors.csv";
inline constexpr std::string_view kSampleNumberFileName = "VELTA-sample-no.txt";

inline constexpr const char* kReportNotWrittenMessage = "*** Can not write '%s' ***";
inline constexpr const char* kErrorsTableFullMessage =
    "*** Errors table full: '%s' and the counters after it are left out ***";

// Each line of the errors table holds at most this many characters.
inline constexpr std::size_t kErrorsTableLineCapacity = 511;

// Reporting, once on, stays on until the application ends.
void EnableReport();
bool ReportEnabled();

// Whether running `program` can write a report file: it switches reporting on, writes the
// errors table or prints a sample, or reporting is on already.
bool ProgramWritesReports(const ProgramStore& program);

// Takes the three files for this process while a program runs, so that a second station in the
// same folder cannot write them; what stands in the way otherwise. Files that the hold makes and
// the run leaves empty are removed again on release.
std::optional<FileProblem> HoldReportFiles();
void ReleaseReportFiles();

// The three files held for one run of a program that can write them, given up when this goes.
class ReportFilesHold {
 public:
  // Taken before anything is sent, so that a second station in this folder stops there. A
  // program that writes no report file holds nothing.
  static std::variant<ReportFilesHold, FileProblem> Take(const ProgramStore& program);

  ReportFilesHold(const ReportFilesHold&) = delete;
  ReportFilesHold& operator=(const ReportFilesHold&) = delete;
  ReportFilesHold(ReportFilesHold&& other) noexcept;
  ReportFilesHold& operator=(ReportFilesHold&&) = delete;
  ~ReportFilesHold();

  [[nodiscard]] bool Holds() const { return holds_; }

 private:
  explicit ReportFilesHold(bool holds) : holds_(holds) {}
  bool holds_;
};

// The names of the report files written since HoldReportFiles, in the order of the names above.
std::vector<std::string_view> ReportFilesWritten();

// Appends `text` as one line to the report while reporting is on; every line reaches the file
// before this returns, so a program stopped at any point loses none of the lines written before.
// A failed write is logged, and told once with the system's reason.
void WriteReportLine(std::string_view text);

// A new sample starts the errors table's three lines afresh: "sample", "limit" and its number.
void StartErrorsTableSample(int sampleNumber);

// When a program file ends, its error counters (in table order) add their columns: name with
// its prefix, limit and count. A counter that would overflow a line is left out, logged, and so
// is every counter after it until the next sample.
void AppendErrorCounters(const ProgramStore& program, int fileIndex);

// Appends the values line to the errors table file, after the header (every counter's name and
// message, the names line and the limits line) when the file is new.
void WriteErrorsTable(const ProgramStore& program);

// The first line of the sample number file read as a decimal number; nothing when the file
// cannot be read.
std::optional<int> ReadSampleNumberFile();

// Replaces the sample number file with `number`: written beside it first (under a name of its
// own, so that two writers never share it), then renamed over it, so that the file always holds
// a whole number.
void WriteSampleNumberFile(int number);

// Back to the start state: reporting off, report file closed, errors table empty, its header
// due again.
void ResetReports();

}  // namespace corvex
