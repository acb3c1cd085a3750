// Test programs are outside input: load any text as a program, with an include file of the
// same text beside it, and check what the store holds afterwards. The files are written in the
// current directory, which the test makes a folder of its own.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "program/program_loader.h"
#include "script/program_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"main.tp", "inc.tp"}) std::ofstream(name, std::ios::binary) << text;
  const corvex::LoadResult result = corvex::LoadTestProgram("main.tp");

  const corvex::ProgramStore& program = corvex::Program();
  if (program.lines.size() > corvex::kMaxProgramLines) __builtin_trap();
  if (program.files.size() > corvex::kMaxProgramFiles) __builtin_trap();
  if (program.labels.size() > corvex::kMaxLabels) __builtin_trap();
  if (program.counters.size() > corvex::kMaxErrorCounters) __builtin_trap();
  // A program that did not load keeps no line.
  if (!result.kept && !program.lines.empty()) __builtin_trap();
  for (const corvex::ProgramLine& line : program.lines) {
    if (line.text.empty() || line.text.size() > corvex::kMaxProgramLineLength) __builtin_trap();
    if (line.fileIndex < 0 || static_cast<std::size_t>(line.fileIndex) >= program.files.size()) {
      __builtin_trap();
    }
  }
  // Labels point into the lines of a program that was kept.
  if (!result.kept) return 0;
  for (const corvex::ProgramLabel& label : program.labels) {
    if (label.lineIndex < 0 || static_cast<std::size_t>(label.lineIndex) > program.lines.size()) {
      __builtin_trap();
    }
  }
  return 0;
}
