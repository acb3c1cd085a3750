// Runs a program to its end and keeps what it printed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvex::testing {

struct ProcessResult {
  int exitStatus = -1;  // 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// The whole content of an open file, read from its start.
std::string ReadFromStart(int fd);

// Runs `program` (found on the PATH unless it names a path) with `arguments` in the current
// directory, with no standard input, in the test's environment or, when given, in
// `environment` ("NAME=value" entries) alone.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::optional<std::vector<std::string>>& environment = {});

}  // namespace corvex::testing
