// corvex-cli: the core without a window. Replies go to stdout, everything else to stderr.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_table.h"
#include "console_shell.h"
#include "files/write_failures.h"
#include "help.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "link/recording_link.h"
#include "log/log.h"
#include "program_options.h"
#include "progress_line.h"
#include "session.h"

namespace corvex::cli {
namespace {

constexpr OptionSpec kHelpOption = {"--help", "", "-h"};

int ReportUsageError(const UsageError& error, const Command* command) {
  if (!error.message.empty()) std::cerr << "corvex-cli: " << error.message << '\n';
  if (!error.withUsage) return kExitUsage;
  if (command == nullptr) {
    std::cerr << ProgramUsage() << "Try 'corvex-cli --help'.\n";
  } else {
    std::cerr << CommandUsage(*command) << "Try 'corvex-cli " << command->name << " --help'.\n";
  }
  return kExitUsage;
}

// Reads the command's arguments and checks them; the shell must be in place, as a check may
// report through it. `line` is the whole command line, to show where a misplaced option goes.
std::variant<CommandRun, UsageError> ParseCommand(const Command& command,
                                                  const ProgramRequest& request,
                                                  const std::vector<std::string>& line,
                                                  bool& help) {
  std::vector<OptionSpec> specs(command.options.begin(), command.options.end());
  specs.push_back(kHelpOption);
  auto read = ReadArguments(request.arguments, specs, false);
  if (auto* error = std::get_if<UsageError>(&read)) {
    return ProgramOptionsAfterCommand(line, request, specs).value_or(std::move(*error));
  }
  const auto& parsed = std::get<ParsedArguments>(read);
  help = parsed.Has(kHelpOption.name);
  if (help) return CommandRun();
  return command.parse(parsed);
}

int TerminalWidth() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// The run's progress line: on stderr when that is a terminal, unless told to be quiet; erased
// before anything else goes to stderr or stdout (the two may share the terminal). Without it,
// stderr gets what it would get without a terminal.
class RunProgress {
 public:
  explicit RunProgress(bool shown) {
    if (!shown) return;
    line_.emplace(*std::cerr.rdbuf(), &std::chrono::steady_clock::now, &TerminalWidth);
    errors_.emplace(std::cerr, *line_);
    output_.emplace(std::cout, *line_);
  }

  ProgressLine& Line() { return line_ ? *line_ : none_; }

 private:
  ProgressLine none_;
  std::optional<ProgressLine> line_;
  std::optional<ClearsProgressLine> errors_;
  std::optional<ClearsProgressLine> output_;
};

// The udev rule's links exist only while a board is plugged in, so a folder that does not exist
// is told, not refused.
void WarnOfAMissingPortDirectory() {
  const std::string& directory = PortDirectory();
  std::error_code error;
  if (directory.empty() || std::filesystem::is_directory(directory, error)) return;
  std::cerr << "corvex-cli: warning: the port folder '" << directory
            << "' does not exist: every COM name is missing until it does\n";
}

void ApplyProgramOptions(const ProgramOptions& options) {
  ConfigurePortDirectory(options.portDirectory);
  WarnOfAMissingPortDirectory();
  LimitPortSearch(options.searchedPorts);
  if (options.logFile) SetLogFilePath(*options.logFile);
  // A command that fails before it starts leaves the last log as it was.
  DeferLogFile();
  SetReplyWaitLimit(options.replyTimeoutMs);
}

// The recording --record asks for, made before anything is sent (null without the option);
// nullopt after saying on stderr why the file cannot be made.
std::optional<std::unique_ptr<RecordingLink>> CreateRecording(const ProgramOptions& options) {
  if (!options.recordFile) return std::unique_ptr<RecordingLink>();
  auto created =
      RecordingLink::Create(*options.recordFile, std::string("corvex-cli ") + CORVEX_VERSION);
  if (const auto* problem = std::get_if<FileProblem>(&created)) {
    std::cerr << "corvex-cli: --record: " << problem->Message() << '\n';
    return std::nullopt;
  }
  return std::move(std::get<std::unique_ptr<RecordingLink>>(created));
}

int RunProgram(const std::vector<std::string>& arguments) {
  auto read = ReadProgramOptions(arguments);
  if (const auto* error = std::get_if<UsageError>(&read)) return ReportUsageError(*error, nullptr);
  const auto& request = std::get<ProgramRequest>(read);
  if (request.help) {
    std::cout << ProgramHelp(ProgramOptionTable());
    return kExitDone;
  }
  if (request.version) {
    std::cout << "corvex-cli " << CORVEX_VERSION << '\n';
    return kExitDone;
  }
  const Command* command = FindCommand(request.command);
  if (command == nullptr) {
    return ReportUsageError(UsageError{"unknown command '" + request.command + "'"}, nullptr);
  }
  if (const auto& directory = request.options.workingDirectory;
      directory && ::chdir(directory->c_str()) != 0) {
    return ReportUsageError(
        UsageError{"-C: cannot enter '" + *directory + "': " + std::strerror(errno), false},
        nullptr);
  }

  ApplyProgramOptions(request.options);
  RunProgress progress(!request.options.quiet && isatty(STDERR_FILENO) == 1);
  ConsoleShell shell(request.options.verbose, progress.Line());
  InstallShell(&shell);
  bool help = false;
  auto parsed = ParseCommand(*command, request, arguments, help);
  int status = kExitDone;
  if (help) {
    std::cout << CommandHelp(*command);
  } else if (const auto* error = std::get_if<UsageError>(&parsed)) {
    status = ReportUsageError(*error, command);
  } else if (const auto problem = command->opensLog ? OpenLogFile() : std::nullopt) {
    std::cerr << "corvex-cli: " << problem->Message() << '\n';
    status = kExitUsage;
  } else if (auto recording = CreateRecording(request.options); !recording) {
    status = kExitUsage;
  } else {
    Session session(request.options, shell, recording->get());
    status = std::get<CommandRun>(parsed)(session);
    recording->reset();
    WriteLog(kLogCloseMarker, 0);
    // A write that failed (the log, a report file) has been told; it is no success.
    if (status == kExitDone && WriteFailureCount() > 0) status = kExitFailed;
  }
  InstallShell(nullptr);
  return status;
}

}  // namespace
}  // namespace corvex::cli

int main(int argc, char** argv) {
  // What no command expects (memory exhausted, a file system failure) still ends with a message
  // and the failure status, not an abort.
  try {
    return corvex::cli::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    std::cerr << "corvex-cli: " << failure.what() << '\n';
    return corvex::cli::kExitFailed;
  }
}
