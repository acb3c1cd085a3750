// corvex-cli: the core without a window. Replies go to stdout, everything else to stderr.
#include <getopt.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_shell.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "script/module_table.h"
#include "script/typed_command.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::string_view kProgramName = "corvex-cli";

constexpr std::string_view kUsage =
    "usage: corvex-cli [--port-dir DIR] [--port COMn] COMMAND [ARGUMENT...]\n"
    "\n"
    "commands:\n"
    "  detect          search COM12 down to COM0 for the board; print the port found\n"
    "  send PAYLOAD    send PAYLOAD (hexadecimal) as a command frame; print the reply\n"
    "  send-raw TEXT   send TEXT unframed, as typed; print the reply\n"
    "  module NAME LINE...\n"
    "                  run test-program LINEs of module NAME (15693, ...), each checked\n"
    "                  before any is sent; print the reply each exchanging line leaves\n"
    "\n"
    "options:\n"
    "  --port-dir DIR  COMn is the device DIR/COMn (default: $CORVEX_PORT_DIR, else\n"
    "                  /dev/ttyUSBn or /dev/ttyACMn)\n"
    "  --port COMn     use this port instead of searching for the board\n"
    "  --help          show this text\n";

struct Options {
  std::optional<std::string> portDirectory;
  std::optional<std::string> port;
  std::string command;
  std::vector<std::string> arguments;
};

// How many arguments a command takes: `least`, or at least that many when `more` is set.
struct Arity {
  std::string_view command;
  std::size_t least;
  bool more;
};

constexpr std::array<Arity, 4> kCommands = {
    {{"detect", 0, false}, {"send", 1, false}, {"send-raw", 1, false}, {"module", 2, true}}};

std::optional<Options> ParseOptions(int argc, char** argv) {
  enum : int { kPortDir = 256, kPort, kHelp };
  const std::array<option, 4> longOptions = {{{"port-dir", required_argument, nullptr, kPortDir},
                                              {"port", required_argument, nullptr, kPort},
                                              {"help", no_argument, nullptr, kHelp},
                                              {nullptr, 0, nullptr, 0}}};
  Options options;
  opterr = 0;
  for (int choice; (choice = getopt_long(argc, argv, "+", longOptions.data(), nullptr)) != -1;) {
    switch (choice) {
      case kPortDir:
        options.portDirectory = optarg;
        break;
      case kPort:
        options.port = optarg;
        break;
      case kHelp:
        std::cout << kUsage;
        std::exit(0);
      default:
        std::cerr << "corvex-cli: unknown or incomplete option '" << argv[optind - 1] << "'\n";
        return std::nullopt;
    }
  }
  if (optind < argc) options.command = argv[optind++];
  options.arguments.assign(argv + optind, argv + argc);
  const auto* arity = std::find_if(kCommands.begin(), kCommands.end(), [&](const Arity& entry) {
    return entry.command == options.command;
  });
  if (arity == kCommands.end()) {
    std::cerr << (options.command.empty()
                      ? std::string("corvex-cli: no command given\n")
                      : "corvex-cli: unknown command '" + options.command + "'\n");
    return std::nullopt;
  }
  const std::size_t count = options.arguments.size();
  if (count < arity->least || (!arity->more && count > arity->least)) {
    std::cerr << "corvex-cli: '" << options.command << "' takes "
              << (arity->more ? "at least " : "") << arity->least << " argument"
              << (arity->least == 1 ? "" : "s") << '\n';
    return std::nullopt;
  }
  if (options.port && !corvex::PortNumber(*options.port)) {
    std::cerr << "corvex-cli: '" << *options.port << "' is not a port name (COM0 to COM12)\n";
    return std::nullopt;
  }
  return options;
}

// The board's port: the one named, or the one the search finds.
bool ChoosePort(const Options& options) {
  if (options.port) {
    corvex::SetPortName(*options.port);
    return true;
  }
  if (corvex::AutoDetectPort() == 1) return true;
  std::cerr << "corvex-cli: no board found on COM12 to COM0\n";
  return false;
}

void PrintReply(std::string reply) {
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  std::cout << reply << std::endl;
}

// The module's handler for program lines, or nullptr after saying why there is none.
corvex::ModuleCommandHandler ModuleHandler(const std::string& name) {
  const int row = corvex::FindModule(name);
  if (row < 0) {
    std::cerr << "corvex-cli: unknown module '" << name << "'\n";
    return nullptr;
  }
  const auto handler = corvex::ModuleTable().at(static_cast<std::size_t>(row)).handler;
  if (handler == nullptr) std::cerr << "corvex-cli: module '" << name << "' has no commands\n";
  return handler;
}

// Checks every line first, so that a mistake in any of them sends nothing; then performs them
// in order, printing the reply that each line leaves.
int RunModuleLines(const Options& options) {
  const auto handler = ModuleHandler(options.arguments.front());
  if (handler == nullptr) return kExitUsage;
  const std::vector<std::string> lines(options.arguments.begin() + 1, options.arguments.end());
  std::string scratch;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (handler(0, lines[index], kProgramName, static_cast<int>(index + 1), scratch) != 0) {
      return kExitUsage;
    }
  }
  if (!ChoosePort(options)) return kExitFailure;
  // No reply is longer than the link's reply capacity, so a buffer of this value after a line
  // tells that the line left no reply (it set a value, or its command was refused).
  const std::string unwritten(corvex::kReplyCapacity + 1, '\0');
  int status = 0;
  std::string reply;
  for (const auto& line : lines) {
    reply = unwritten;
    if (handler(1, line, "", 0, reply) != 0) status = kExitFailure;
    if (reply == unwritten) continue;
    if (reply.empty()) {
      std::cerr << "corvex-cli: no reply to '" << line << "'\n";
      status = kExitFailure;
    } else {
      PrintReply(reply);
    }
  }
  return status;
}

int Run(const Options& options) {
  corvex::ConfigurePortDirectory(options.portDirectory);
  if (options.command == "module") return RunModuleLines(options);
  if (!ChoosePort(options)) return kExitFailure;
  if (options.command == "detect") {
    std::cout << corvex::PortName() << std::endl;
    return 0;
  }
  const std::string& text = options.arguments.front();
  const auto result = options.command == "send" ? corvex::SendTypedCommand(text)
                                                : corvex::SendTypedRawCommand(text);
  if (!result.sent) return kExitFailure;
  if (!result.replyExpected) return 0;
  if (result.reply.empty()) {
    std::cerr << "corvex-cli: no reply from the board on " << corvex::PortName() << "\n";
    return kExitFailure;
  }
  PrintReply(result.reply);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  corvex::ConsoleShell shell;
  corvex::InstallShell(&shell);
  const int status = Run(*options);
  corvex::LogMessage(corvex::kLogCloseMarker);
  corvex::InstallShell(nullptr);
  return status;
}
