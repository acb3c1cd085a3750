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
  std::optional<std::string> workingDirectory;  // entered before anything else
  std::optional<std::string> portDirectory;
  std::optional<std::string> port;        // the board's port, instead of a search
  std::vector<int> searchedPorts;         // the COM numbers the search asks; empty for all
  std::optional<std::string> logFile;     // instead of the log file in the current directory
  std::optional<std::string> recordFile;  // the session recording, made once the port is chosen
  bool verbose = false;                   // the log pane's lines on stderr
  bool quiet = false;                     // no progress line, even on a terminal
  std::optional<int> replyTimeoutMs;      // the longest wait for a reply that does not begin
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

// Reads the command's arguments once more, with the program's options beside the command's
// own `commandOptions`: when that finds options of the program's, the usage error that shows
// `line` (the whole command line) with them moved before the command; when it fails, its reason,
// which names an option that neither knows; nullopt when the arguments read without them.
std::optional<UsageError> ProgramOptionsAfterCommand(std::span<const std::string> line,
                                                     const ProgramRequest& request,
                                                     std::span<const OptionSpec> commandOptions);

// The program's options, as its help lists them.
std::span<const OptionSpec> ProgramOptionTable();

}  // namespace corvex::cli
