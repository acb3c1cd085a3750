// The loaded test program: its lines with included files expanded in place, and the tables the
// loader fills and the runner reads. One program is loaded at a time; each load replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "script/tokens.h"
#include "text/blanks.h"

namespace corvex {

// Capacities of the tables; the loader refuses what would not fit.
inline constexpr std::size_t kMaxProgramLines = 2048;
inline constexpr std::size_t kMaxProgramFiles = 64;
inline constexpr std::size_t kMaxLabels = 256;
inline constexpr std::size_t kMaxReferences = 256;
inline constexpr std::size_t kMaxErrorCounters = 256;

struct ProgramLine {
  std::string text;  // trimmed, comment removed, continuation lines joined
  int fileIndex = 0;
  int lineNumber = 0;  // of the physical line it starts on, counted from 1 within its file
  // Its TestKeywords index as the loader read it; kNoKeyword for a module line, kCommentWord
  // for a comment.
  int keyword = kNoKeyword;
  std::size_t operandsAt = 0;  // where the words after the keyword start in `text`

  // The words after the keyword; the whole text of a module line or a comment.
  [[nodiscard]] std::string_view Operands() const {
    return SkipBlanks(std::string_view(text).substr(operandsAt));
  }
};

struct ProgramFile {
  std::string shortName;  // empty for the main file and for includes without one
  std::string path;
  int firstLine = 0;  // index of its first stored line
  int lastLine = -1;  // index of its last stored line; below firstLine when it stored none
};

// A jump target: the index of the stored line that follows the "label" line.
struct ProgramLabel {
  std::string name;
  int lineIndex = 0;
  int fileIndex = 0;
};

// A label named by "goto", "onerror" or "repeat"; each must exist in the same file.
struct LabelReference {
  std::string name;
  int lineNumber = 0;
  int fileIndex = 0;
};

struct RepeatEntry {
  std::string label;
  int lineNumber = 0;
  int fileIndex = 0;
  // -1 outside the loop, else the passes still to run; kept from run to run.
  int passCounter = -1;
};

struct ErrorCounter {
  std::string name;
  int lineIndex = 0;
  int fileIndex = 0;
  int limit = 0;
  int count = 0;
  std::string prefix;   // short names of the enclosing includes, each followed by "."
  std::string message;  // the text of its "showerr" line
};

struct ProgramStore {
  std::vector<ProgramLine> lines;
  std::vector<ProgramFile> files;
  std::vector<ProgramLabel> labels;
  std::vector<LabelReference> references;
  std::vector<RepeatEntry> repeats;
  std::vector<ErrorCounter> counters;
  bool demo = false;
  // A demonstration whose "info" boxes close themselves after their own delay.
  bool selfPace = false;

  // Lookups by name within one file: each file has its own name space. nullptr when absent.
  [[nodiscard]] const ProgramLabel* FindLabel(std::string_view name, int fileIndex) const;
  [[nodiscard]] ErrorCounter* FindCounter(std::string_view name, int fileIndex);
  [[nodiscard]] RepeatEntry* FindRepeat(std::string_view label, int fileIndex);
};

// The one program of the application.
ProgramStore& Program();

// The sample under test: its number (-2 until a program first names one) and the failures
// counted against it. Both outlive loads and runs.
struct SampleState {
  int number = -2;
  int failures = 0;
};

SampleState& Sample();

// Back to the start state: no program, no sample number.
void ResetProgramStore();

}  // namespace corvex
