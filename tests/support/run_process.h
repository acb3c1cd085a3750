// Runs a program to its end and keeps what it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvex::testing {

struct ProcessResult {
  int exitStatus = -1;    // 128 + signal number when a signal ended it
  bool timedOut = false;  // still running at its time limit, and killed
  std::string out;
  std::string err;
};

// The whole content of an open file, read from its start.
std::string ReadFromStart(int fd);

// Generous: a program that runs this long hangs, and is killed so that its test fails instead
// of stalling the whole run.
inline constexpr std::chrono::milliseconds kRunLimit(120000);

// Runs `program` (found on the PATH unless it names a path) with `arguments` in the current
// directory, with no standard input, in the test's environment or, when given, in
// `environment` ("NAME=value" entries) alone; kills it (SIGKILL) if it still runs after `limit`.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::optional<std::vector<std::string>>& environment = {},
                         std::chrono::milliseconds limit = kRunLimit);

// As RunProcess, in the test's environment, with the program's standard error on a
// pseudo-terminal `columns` wide, as on a user's screen: `err` holds what the terminal
// received, byte for byte (no line end is translated). `started` learns the program's process
// id as it starts (to signal it, say).
ProcessResult RunProcessOnTerminal(const std::string& program,
                                   const std::vector<std::string>& arguments, int columns = 80,
                                   const std::function<void(pid_t)>& started = {});

}  // namespace corvex::testing
