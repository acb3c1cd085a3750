// The three files test programs leave in the current directory: the report (one line per
// title, sample and error summary), the errors table (one row of error counts per sample) and
// the number of the next sample. Their state lasts as long as the application.
#pragma once

#include <optional>
#include <string_view>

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

// Appends `text` as one line to the report while reporting is on; the file is opened on first
// use and every line reaches the disk before this returns, so a program stopped at any point
// loses none of the lines written before.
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

// Replaces the sample number file with `number`: written beside it first, then renamed over it,
// so that the file always holds a whole number.
void WriteSampleNumberFile(int number);

// Back to the start state: reporting off, report file closed, errors table empty, its header
// due again.
void ResetReports();

}  // namespace corvex
