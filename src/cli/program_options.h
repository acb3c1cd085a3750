// The options of corvex-cli that stand before the command and hold for every command.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "arguments.h"

namespace corvex::cli {

struct ProgramOptions {
  std::optional<std::string> portDirectory;
  std::optional<std::string> port;     // the board's port, instead of a search
  std::optional<std::string> logFile;  // instead of the log file in the current directory
  bool verbose = false;                // the log pane's lines on stderr
  std::optional<int> replyTimeoutMs;   // the longest wait for a reply that does not begin
};

// A command line with its program options read: what to run, or help or version to print.
struct ProgramRequest {
  ProgramOptions options;
  std::string command;                 // empty with help or version
  std::vector<std::string> arguments;  // the command's own
  bool help = false;
  bool version = false;
};

std::variant<ProgramRequest, UsageError> ReadProgramOptions(std::span<const std::string> arguments);

// "usage: corvex-cli [OPTION...] " followed by what the command takes.
std::string UsageLine(std::string_view synopsis);

// The program options as `corvex-cli --help` lists them.
std::string_view ProgramOptionsHelp();

}  // namespace corvex::cli
