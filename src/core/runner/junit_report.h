// A test program's run as JUnit XML, the report format that build servers read: one test case
// per error counter, one per program file for the checks counted in no counter, and one for the
// run as a whole, which fails when the run stopped early.
#pragma once

#include <string>

#include "runner/program_runner.h"
#include "script/program_store.h"

namespace corvex {

// The run as a whole, and the checks of a file that no error counter counted.
inline constexpr std::string_view kRunTestCaseName = "run to the end";
inline constexpr std::string_view kFileTestCaseName = "checks outside error counters";

// The XML document (UTF-8) for `result`, a run of `program` that took `seconds`. Failures
// carry their messages; text that is not valid UTF-8, or a control character, becomes '?'.
std::string JUnitReport(const ProgramStore& program, const RunResult& result, double seconds);

}  // namespace corvex
