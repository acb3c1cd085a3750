// A command of corvex-cli: one row of the command table (command_table.h), defined in its own
// file under commands/. The program reads its own options first; the command's `parse` then
// reads every argument of the command and checks it, so that a usage error sends nothing and
// searches no port, and returns the command's run bound to what it read.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <variant>

#include "arguments.h"

namespace corvex::cli {

class Session;

// The command's work, run once parsing has succeeded; returns the exit status.
using CommandRun = std::function<int(Session&)>;

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Stopped early: by a signal, or (for a test program) by a command that could not be sent or
// by Cancel.
inline constexpr int kExitStopped = 3;

struct Command {
  std::string_view name;
  std::string_view operands;  // what follows the name: "PAYLOAD"; empty for none
  std::string_view summary;   // what the program's help says of it
  std::string_view help;      // what `corvex-cli NAME --help` says under the usage line
  // The command's options; "-h/--help" is every command's own and is read before these. The
  // usage line and the help's option list are made from them.
  std::span<const OptionSpec> options;
  // What the help says after the option list (signals, exit status); empty for nothing.
  std::string_view notes = {};
  std::variant<CommandRun, UsageError> (*parse)(const ParsedArguments& arguments);
  // Whether the run writes the log: the file is opened (emptied, and locked against a second
  // station) once the arguments are known good, and a file that cannot be written stops the
  // command before it sends anything.
  bool opensLog = true;
};

}  // namespace corvex::cli
