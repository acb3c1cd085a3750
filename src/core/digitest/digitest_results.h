// What a Digitest run leaves for a waveform viewer: the signal table (".sig") and the same rows
// as a Value Change Dump (".vcd"), from the results of every compared pattern.
#pragma once

#include <string>
#include <vector>

#include "digitest/digitest_format.h"

namespace corvex {

// One compared pattern, in file signal order.
struct DigitestRow {
  Bits expected = 0;
  Bits differences = 0;  // difference marks
  Bits failures = 0;     // failure marks
  Bits mask = 0;         // the pattern mask in force
  Bits pinTypes = 0;     // the pin-type pattern in force
  bool differed = false;
  bool failed = false;
};

struct SignalTable {
  const std::vector<std::string>& names;
  Bits inOut = 0;  // the in/out pins: a 0 bit in some pin-type line
  int debug = 0;
  double timeStep = 0;  // seconds; 0: none given
  const std::vector<DigitestRow>& rows;
};

inline constexpr std::string_view kSignalFileTitle = "# Signal file";

// "TIME " and the column names for the debug level.
std::string SignalFileHeader(const SignalTable& table);

// The two header lines and, with `withRows`, one row per pattern (each change preceded by the
// previous row 0.01 time steps earlier). 0 when written, 1 when the file could not be.
int WriteSignalFile(const std::string& path, const SignalTable& table, bool withRows);

// The rows as a waveform: one wire per signal (its measured value), "_diff_" and "_err_", and at
// debug level 2 or more "_inout_" (a real: 0, 0.5 or 1) and "_mask_". Times come from the time
// step in picoseconds, or one nanosecond per pattern without one.
int WriteValueChangeDump(const std::string& path, const SignalTable& table);

}  // namespace corvex
