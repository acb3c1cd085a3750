#include "program_options.h"

#include <array>

#include "link/port_names.h"
#include "text/format_text.h"

namespace corvex::cli {
namespace {

constexpr int kLongestReplyTimeoutMs = 3600 * 1000;

constexpr std::array<OptionSpec, 7> kProgramOptions = {{
    {"--port-dir", "DIR"},
    {"--port", "PORT"},
    {"--log", "FILE"},
    {"--verbose", ""},
    {"--reply-timeout", "MS"},
    {"--help", "", "-h"},
    {"--version", ""},
}};

constexpr std::string_view kProgramOptionsHelp =
    "  --port-dir DIR       COMn is the device DIR/COMn (default: $CORVEX_PORT_DIR, else\n"
    "                       /dev/ttyUSBn or /dev/ttyACMn)\n"
    "  --port PORT          use this port instead of searching for the board: COMn, or a\n"
    "                       device path beginning with /\n"
    "  --log FILE           write the log to FILE (default: rfid-reader.log in the current\n"
    "                       directory)\n"
    "  --verbose            show on stderr what the window's log pane would show\n"
    "  --reply-timeout MS   wait at most MS milliseconds for a reply that does not begin\n"
    "                       (default: as long as the board's time-outs allow); a reply\n"
    "                       still ends after 100 ms of silence\n"
    "  -h, --help           show this text (after a command: that command's help)\n"
    "  --version            show the program's version\n";

}  // namespace

std::variant<ProgramRequest, UsageError> ReadProgramOptions(
    std::span<const std::string> arguments) {
  auto read = ReadArguments(arguments, kProgramOptions, true);
  if (auto* error = std::get_if<UsageError>(&read)) return std::move(*error);
  const auto& parsed = std::get<ParsedArguments>(read);

  ProgramRequest request;
  request.help = parsed.Has("--help");
  request.version = parsed.Has("--version");
  if (request.help || request.version) return request;

  ProgramOptions& options = request.options;
  options.portDirectory = parsed.Value("--port-dir");
  options.port = parsed.Value("--port");
  options.logFile = parsed.Value("--log");
  options.verbose = parsed.Has("--verbose");
  if (options.port && !IsPortName(*options.port)) {
    return UsageError{FormatText(kNotAPortMessage, options.port->c_str())};
  }
  if (options.logFile && options.logFile->empty()) return UsageError{"--log needs a file name"};
  if (const auto timeout = parsed.Value("--reply-timeout")) {
    options.replyTimeoutMs = ParseCount(*timeout, 1, kLongestReplyTimeoutMs);
    if (!options.replyTimeoutMs) {
      return UsageError{"--reply-timeout takes milliseconds from 1 to " +
                        std::to_string(kLongestReplyTimeoutMs) + ", not '" + *timeout + "'"};
    }
  }
  if (parsed.Operands().empty()) return UsageError{"no command given"};
  request.command = parsed.Operands().front();
  request.arguments = parsed.Rest();
  return request;
}

std::string UsageLine(std::string_view synopsis) {
  return "usage: corvex-cli [OPTION...] " + std::string(synopsis) + "\n";
}

std::string_view ProgramOptionsHelp() { return kProgramOptionsHelp; }

}  // namespace corvex::cli
