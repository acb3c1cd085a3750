/*
 * Defines the program's option table and turns a parsed command line into a ProgramRequest,
 * checking each value before any command runs. The first operand becomes the command name, and the
 * words after it go to the command's own parser. When that parser rejects them,
 * ProgramOptionsAfterCommand reads them again with the program's options added. If some of those
 * were given after the command, it answers with the line rewritten, each word quoted by ShellWord
 * so that it can be pasted back into a shell.
 */
#include "program_options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "link/port_names.h"
#include "link/port_search.h"
#include "text/format_text.h"

namespace corvex::cli {
namespace {

// One hour: 3600 s times 1000 ms, the highest value --reply-timeout accepts.
constexpr int kLongestReplyTimeoutMs = 3600 * 1000;

// The 11 is the count of entries below. This one table serves parsing, the program help and the
// check for misplaced options alike.
constexpr std::array<OptionSpec, 11> kProgramOptions = {{
    {.name = "--directory",
     .valueName = "DIR",
     .alias = "-C",
     .description = "work in DIR: the log and report files land there, and relative paths start "
                    "there"},
    {.name = "--port-dir",
     .valueName = "DIR",
     .description = "COMn is the device DIR/COMn (default: $CORVEX_PORT_DIR, else /dev/ttyUSBn "
                    "or /dev/ttyACMn)"},
    {.name = "--port",
     .valueName = "PORT",
     .description = "use this port instead of searching for the board: COMn, or a device path "
                    "beginning with /, such as /dev/serial/by-id/..."},
    {.name = "--search",
     .valueName = "LIST",
     .description = "search only these ports for the board, such as COM3,COM5 (the search "
                    "writes its identification frame to every port it asks)"},
    {.name = "--log",
     .valueName = "FILE",
     .description = "write the log to FILE (default: rfid-reader.log in the current directory)"},
    {.name = "--record",
     .valueName = "FILE",
     .description = "record what goes to the board and what it answers, with the times, in FILE "
                    "(replaced), to replay later with corvex-board --replay; with a port "
                    "search, from the port the board was found on"},
    {.name = "--verbose",
     .valueName = "",
     .alias = "-v",
     .description = "show on stderr what the window's log pane would show"},
    {.name = "--quiet",
     .valueName = "",
     .alias = "-q",
     .description = "no progress line on stderr (shown only when stderr is a terminal)"},
    {.name = "--reply-timeout",
     .valueName = "MS",
     .description = "wait at most MS milliseconds for a reply that does not begin (default: as "
                    "long as the board's time-outs allow); a reply still ends after 100 ms of "
                    "silence"},
    {.name = "--help",
     .valueName = "",
     .alias = "-h",
     .description = "show this text (after a command: that command's help)"},
    {.name = "--version", .valueName = "", .description = "show the program's version"},
}};

// `word` as a shell reads it back: quoted unless every character is one the shell takes as is.
std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
  // An empty word must be quoted as well, or it would vanish from the line.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  // Inside single quotes only the quote itself is special, so it closes the quote, is escaped and
  // reopens it: it's becomes 'it'\''s'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::variant<ProgramRequest, UsageError> ReadProgramOptions(
    std::span<const std::string> arguments) {
  auto read = ReadArguments(arguments, kProgramOptions, true);
  if (auto* error = std::get_if<UsageError>(&read)) return std::move(*error);
  const auto& parsed = std::get<ParsedArguments>(read);

  ProgramRequest request;
  request.help = parsed.Has("--help");
  request.version = parsed.Has("--version");
  // Help and version answer before any value is checked, so --help with a bad --port still prints
  // the help.
  if (request.help || request.version) return request;

  ProgramOptions& options = request.options;
  options.workingDirectory = parsed.Value("--directory");
  options.portDirectory = parsed.Value("--port-dir");
  options.port = parsed.Value("--port");
  options.logFile = parsed.Value("--log");
  options.recordFile = parsed.Value("--record");
  options.verbose = parsed.Has("--verbose");
  options.quiet = parsed.Has("--quiet");
  // Each check below returns at the first fault, so a line with several bad values reports only
  // the first of them, in this order.
  if (options.port && !IsPortName(*options.port)) {
    return UsageError{FormatText(kNotAPortMessage, options.port->c_str())};
  }
  if (options.logFile && options.logFile->empty()) return UsageError{"--log needs a file name"};
  if (options.recordFile && options.recordFile->empty()) {
    return UsageError{"--record needs a file name"};
  }
  if (options.workingDirectory && options.workingDirectory->empty()) {
    return UsageError{"-C needs a folder"};
  }
  // Without --search, searchedPorts stays as ProgramOptions sets it. A list that ReadSearchList
  // rejects becomes a usage error carrying its message.
  if (const auto list = parsed.Value("--search")) {
    auto numbers = ReadSearchList(*list);
    if (auto* fault = std::get_if<std::string>(&numbers)) return UsageError{std::move(*fault)};
    options.searchedPorts = std::move(std::get<std::vector<int>>(numbers));
  }
  if (const auto timeout = parsed.Value("--reply-timeout")) {
    // A value ParseCount cannot place in 1 to kLongestReplyTimeoutMs leaves replyTimeoutMs empty
    // and is reported with the bounds; both 0 and 5000000 fail.
    options.replyTimeoutMs = ParseCount(*timeout, 1, kLongestReplyTimeoutMs);
    if (!options.replyTimeoutMs) {
      return UsageError{"--reply-timeout takes milliseconds from 1 to " +
                        std::to_string(kLongestReplyTimeoutMs) + ", not '" + *timeout + "'"};
    }
  }
  // The first operand names the command; everything Rest returns after it belongs to the command.
  if (parsed.Operands().empty()) return UsageError{"no command given"};
  request.command = parsed.Operands().front();
  request.arguments = parsed.Rest();
  return request;
}

std::optional<UsageError> ProgramOptionsAfterCommand(std::span<const std::string> line,
                                                     const ProgramRequest& request,
                                                     std::span<const OptionSpec> commandOptions) {
  const std::vector<std::string>& arguments = request.arguments;
  std::vector<OptionSpec> specs(commandOptions.begin(), commandOptions.end());
  specs.insert(specs.end(), kProgramOptions.begin(), kProgramOptions.end());
  // The command's options plus the program's. If even this reading fails, its error is returned
  // instead, since the line has more wrong with it than a misplaced option.
  auto read = ReadArguments(arguments, specs, false);
  if (auto* error = std::get_if<UsageError>(&read)) return std::move(*error);
  std::vector<bool> misplaced(arguments.size(), false);
  for (const GivenOption& option : std::get<ParsedArguments>(read).Given()) {
    // A name found in the command's own table stays with the command, even when the program has an
    // option of the same name.
    if (std::ranges::find(commandOptions, option.name, &OptionSpec::name) != commandOptions.end()) {
      continue;
    }
    // index and width span the words the option took, so a value given as a separate word moves
    // along with its option.
    std::fill_n(misplaced.begin() + static_cast<std::ptrdiff_t>(option.index),
                static_cast<std::ptrdiff_t>(option.width), true);
  }
  if (std::ranges::find(misplaced, true) == misplaced.end()) return std::nullopt;

  // The program's options as given, the misplaced ones after them (before a "--" that ends
  // them), then the command as given without them.
  std::string fixed = "corvex-cli";
  const auto add = [&fixed](std::string_view word) { fixed += ' ' + ShellWord(word); };
  // `line` holds every word after the program name and ends with the command and its arguments, so
  // `before` is the program options given in their proper place. For line {"read", "--verbose"},
  // `before` is empty and the answer is corvex-cli --verbose read.
  const auto before = line.first(line.size() - arguments.size() - 1);
  // The moved options go before any "--", so that they are still read as options and not as
  // operands.
  const auto end = std::ranges::find(before, "--");
  for (const std::string& word : std::span(before.begin(), end)) add(word);
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (misplaced[index]) add(arguments[index]);
  }
  for (const std::string& word : std::span(end, before.end())) add(word);
  add(request.command);
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    if (!misplaced[index]) add(arguments[index]);
  }
  return UsageError{"options of corvex-cli go before the command: " + fixed};
}

std::span<const OptionSpec> ProgramOptionTable() { return kProgramOptions; }

}  // namespace corvex::cli
