/*
 * Turns the compared pattern rows of a SignalTable into two text files: a column table with one
 * block of columns per signal, and a value change dump. Both writers read each row through the
 * same helpers. Bit picks one signal's bit, SignalMask limits a bit set to the named signals, and
 * InOutSummary and Masked reduce a row to summary values. The debug level decides which columns
 * appear, so SignalFileHeader must name them in the order RowColumns writes them. Each writer
 * returns 0 when written and 1 when the file could not be opened or written.
 */
#include "digitest/digitest_results.h"

#include <cmath>
#include <fstream>

#include "text/format_text.h"

namespace corvex {
namespace {

// Signal s is bit s of the set: for bits 0b101, signal 0 gives '1' and signal 1 gives '0'.
char Bit(Bits bits, std::size_t signal) { return ((bits >> signal) & 1U) != 0 ? '1' : '0'; }

Bits SignalMask(std::size_t signals) {
  // Sets the low `signals` bits, e.g. 3 signals give 0b111; from kMaxDigitestSignals on, every bit
  // is set without shifting.
  return signals >= kMaxDigitestSignals ? ~Bits{0} : (Bits{1} << signals) - 1;
}

// "1" when every in/out pin is set as an input in the row's pin types, "0.5" when some are, "0"
// when none are (or the file has no in/out pins).
std::string_view InOutSummary(const SignalTable& table, const DigitestRow& row) {
  // In/out bits beyond the named signals are ignored.
  const Bits inOut = table.inOut & SignalMask(table.names.size());
  if (inOut == 0) return "0";
  // For example, in/out pins 0b110 with pin types 0b010 leave 0b010, which is neither none nor
  // all, so the summary is "0.5".
  const Bits set = row.pinTypes & inOut;
  if (set == inOut) return "1";
  return set != 0 ? "0.5" : "0";
}

bool Masked(const SignalTable& table, const DigitestRow& row) {
  return (row.mask & SignalMask(table.names.size())) != 0;
}

// The columns of one row after its time, each followed by a blank.
std::string RowColumns(const SignalTable& table, const DigitestRow& row) {
  std::string columns;
  const auto add = [&columns](std::string_view value) {
    columns += value;
    columns += ' ';
  };
  const auto addBit = [&columns](char value) {
    columns += value;
    columns += ' ';
  };
  for (std::size_t s = 0; s < table.names.size(); ++s) {
    // The measured value is the expected bit flipped wherever a difference mark is set: expected 1
    // with a mark gives 0.
    addBit(Bit(row.expected ^ row.differences, s));
    // Per signal the order is value, .io, .m, .d, .e, .r, matching SignalFileHeader.
    if (table.debug >= 3) {
      addBit(Bit(row.pinTypes, s));
      addBit(Bit(row.mask, s));
    }
    if (table.debug >= 2) addBit(Bit(row.differences, s));
    if (table.debug >= 1) addBit(Bit(row.failures, s));
    if (table.debug >= 4) addBit(Bit(row.expected, s));
  }
  if (table.debug >= 2) {
    add(InOutSummary(table, row));
    add(Masked(table, row) ? "1" : "0");
  }
  if (table.debug >= 1) add(row.differed ? "1" : "0");
  // _err_ is written at every debug level and always comes last.
  add(row.failed ? "1" : "0");
  return columns;
}

// Up to ten significant digits: 0.25 prints as "0.25" and 1e-9 as "1e-09".
std::string TimeText(double seconds) { return FormatText("%.10g", seconds); }

// Short printable identifiers, as value change dumps use.
std::string VcdIdentifier(std::size_t index) {
  // From '%' on: '#' starts a time and '$' a keyword.
  constexpr int kFirst = '%';
  // 90 characters, '%' to '~' inclusive.
  constexpr std::size_t kRange = '~' - '%' + 1;
  std::string id;
  do {
    // Lowest digit first: index 0 gives "%", 89 gives "~" and 90 gives "%&".
    id += static_cast<char>(kFirst + static_cast<int>(index % kRange));
    index /= kRange;
  } while (index != 0);
  return id;
}

// Names in a dump hold no blanks.
std::string VcdName(std::string name) {
  for (char& c : name) {
    if (c == ' ' || c == '\t') c = '_';
  }
  // An empty name still gives the $var line a name field.
  return name.empty() ? std::string("_") : name;
}

}  // namespace

std::string SignalFileHeader(const SignalTable& table) {
  std::string header = "TIME ";
  for (const std::string& name : table.names) {
    header.append(name).append(" ");
    // Must follow the column order RowColumns writes, or names and values no longer line up.
    if (table.debug >= 3) header.append(name).append(".io ").append(name).append(".m ");
    if (table.debug >= 2) header.append(name).append(".d ");
    if (table.debug >= 1) header.append(name).append(".e ");
    if (table.debug >= 4) header.append(name).append(".r ");
  }
  if (table.debug >= 2) header += "_inout_ _mask_ ";
  if (table.debug >= 1) header += "_diff_ ";
  header += "_err_ ";
  return header;
}

int WriteSignalFile(const std::string& path, const SignalTable& table, bool withRows) {
  std::ofstream file(path, std::ios::trunc);
  if (!file) return 1;
  file << kSignalFileTitle << '\n' << SignalFileHeader(table) << '\n';
  if (withRows) {
    std::string previous;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      // A row's time is its index times the step; with a step of 0 every row is at time 0.
      const double time = static_cast<double>(i) * table.timeStep;
      std::string columns = RowColumns(table, table.rows[i]);
      // When the columns change, the old columns are written again a hundredth of a step before
      // the new time, so the old values hold until just before the change.
      if (i > 0 && columns != previous) {
        file << TimeText(time - 0.01 * table.timeStep) << ' ' << previous << '\n';
      }
      file << TimeText(time) << ' ' << columns << '\n';
      previous = std::move(columns);
    }
  }
  file.flush();
  // Flushing before the state check lets a failed write show in the result.
  return file ? 0 : 1;
}

int WriteValueChangeDump(const std::string& path, const SignalTable& table) {
  std::ofstream file(path, std::ios::trunc);
  if (!file) return 1;
  // With a step, times are picoseconds; without one, each pattern takes one nanosecond of the
  // timescale.
  const bool timed = table.timeStep > 0;
  file << "$version Corvex Digitest $end\n"
       << "$timescale " << (timed ? "1 ps" : "1 ns") << " $end\n"
       << "$scope module digitest $end\n";
  const std::size_t signals = table.names.size();
  for (std::size_t s = 0; s < signals; ++s) {
    file << "$var wire 1 " << VcdIdentifier(s) << ' ' << VcdName(table.names[s]) << " $end\n";
  }
  // The four extra variables take the identifiers after the signals', so none can clash with a
  // signal's.
  const std::string diffId = VcdIdentifier(signals);
  const std::string errId = VcdIdentifier(signals + 1);
  const std::string inOutId = VcdIdentifier(signals + 2);
  const std::string maskId = VcdIdentifier(signals + 3);
  file << "$var wire 1 " << diffId << " _diff_ $end\n"
       << "$var wire 1 " << errId << " _err_ $end\n";
  const bool summaries = table.debug >= 2;
  if (summaries) {
    file << "$var real 1 " << inOutId << " _inout_ $end\n"
         << "$var wire 1 " << maskId << " _mask_ $end\n";
  }
  file << "$upscope $end\n$enddefinitions $end\n";

  // Each value is written when it changes (all of them at the first row).
  std::vector<char> last(signals + 3, '\0');
  // Starts empty, which no summary text is, so the first row writes _inout_ too.
  std::string lastInOut;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const DigitestRow& row = table.rows[i];
    // For example, a step of 1e-6 s at row 3 gives 3e-6 * 1e12 = 3000000 ps, rounded to the
    // nearest integer.
    const long long time = timed ? std::llround(static_cast<double>(i) * table.timeStep * 1e12)
                                 : static_cast<long long>(i);
    std::string changes;
    const auto wire = [&](std::size_t slot, char value, const std::string& id) {
      // Slot s holds signal s, then _diff_, _err_ and _mask_.
      if (last[slot] == value) return;
      last[slot] = value;
      changes += value;
      changes += id + '\n';
    };
    for (std::size_t s = 0; s < signals; ++s) {
      wire(s, Bit(row.expected ^ row.differences, s), VcdIdentifier(s));
    }
    wire(signals, row.differed ? '1' : '0', diffId);
    wire(signals + 1, row.failed ? '1' : '0', errId);
    if (summaries) {
      wire(signals + 2, Masked(table, row) ? '1' : '0', maskId);
      const std::string_view inOut = InOutSummary(table, row);
      if (inOut != lastInOut) {
        lastInOut = inOut;
        // A real is written as "r" followed by its value, a blank and the identifier.
        changes.append("r").append(lastInOut).append(" ").append(inOutId).append("\n");
      }
    }
    // The first row's time is always written; later times only when something changed.
    if (i == 0 || !changes.empty()) file << '#' << time << '\n' << changes;
  }
  file.flush();
  return file ? 0 : 1;
}

}  // namespace corvex
