#include "files/write_failures.h"

#include <set>
#include <string>

#include "shell/shell.h"

namespace corvex {
namespace {

struct WriteFailures {
  std::set<std::string> told;
  int count = 0;
};

WriteFailures& State() {
  static WriteFailures state;
  return state;
}

}  // namespace

void TellFileProblem(const FileProblem& problem) {
  WriteFailures& state = State();
  ++state.count;
  // A full disk fails every line after the first: one box is enough.
  if (state.told.insert(problem.path).second) ShowMessage(problem.Message());
}

int WriteFailureCount() { return State().count; }

void ResetWriteFailures() { State() = WriteFailures{}; }

}  // namespace corvex
