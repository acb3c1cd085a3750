// Runs a program to its end and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace corvex::testing {

struct ProcessResult {
  int exitStatus = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` (found on the PATH unless it names a path) with `arguments` in the current
// directory, with no standard input.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace corvex::testing
