// What a command runs with: the program options, already applied to the core, and the one way
// to reach the board's port.
#pragma once

#include <optional>
#include <string>

#include "console_shell.h"
#include "json_output.h"
#include "link/recording_link.h"
#include "program_options.h"
#include "runner/typed_command.h"

namespace corvex::cli {

class Session {
 public:
  // `recording` (may be null) starts once the port is chosen.
  Session(const ProgramOptions& options, ConsoleShell& shell, RecordingLink* recording = nullptr)
      : options_(options), shell_(shell), recording_(recording) {}

  [[nodiscard]] const ProgramOptions& Options() const { return options_; }
  [[nodiscard]] ConsoleShell& Shell() const { return shell_; }

  // Makes the link use the port named by --port, or the one the port search finds, and starts
  // the recording there (the search's probes are not recorded); false after saying on stderr
  // that no board was found.
  [[nodiscard]] bool ChoosePort() const;

 private:
  const ProgramOptions& options_;
  ConsoleShell& shell_;
  RecordingLink* recording_;
};

// A reply without the line ends the board put after it.
std::string WithoutLineEnds(std::string reply);

// Prints a reply on stdout as one line, without the line ends the board put after it.
void PrintReply(std::string reply);

// The exit status of a typed command: its reply printed, or why there is none said on stderr.
// With `json` (what was sent), the reply is printed as its "reply" key, null for a command that
// awaits none.
int FinishTypedCommand(const TypedCommandResult& result, std::optional<JsonObject> json);

}  // namespace corvex::cli
