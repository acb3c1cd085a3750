// corvex-cli: the core without a window. Replies go to stdout, everything else to stderr.
#include <getopt.h>

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "console_shell.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "script/typed_command.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsage =
    "usage: corvex-cli [--port-dir DIR] [--port COMn] COMMAND [ARGUMENT]\n"
    "\n"
    "commands:\n"
    "  detect          search COM12 down to COM0 for the board; print the port found\n"
    "  send PAYLOAD    send PAYLOAD (hexadecimal) as a command frame; print the reply\n"
    "  send-raw TEXT   send TEXT unframed, as typed; print the reply\n"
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
  std::optional<std::string> argument;
};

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
  if (optind < argc) options.argument = argv[optind++];
  if (optind < argc) {
    std::cerr << "corvex-cli: unexpected argument '" << argv[optind] << "'\n";
    return std::nullopt;
  }
  const bool needsArgument = options.command == "send" || options.command == "send-raw";
  if (options.command != "detect" && !needsArgument) {
    std::cerr << (options.command.empty()
                      ? std::string("corvex-cli: no command given\n")
                      : "corvex-cli: unknown command '" + options.command + "'\n");
    return std::nullopt;
  }
  if (needsArgument != options.argument.has_value()) {
    std::cerr << "corvex-cli: '" << options.command
              << (needsArgument ? "' needs an argument\n" : "' takes no argument\n");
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

int Run(const Options& options) {
  corvex::ConfigurePortDirectory(options.portDirectory);
  if (!ChoosePort(options)) return kExitFailure;
  if (options.command == "detect") {
    std::cout << corvex::PortName() << std::endl;
    return 0;
  }
  const auto result = options.command == "send" ? corvex::SendTypedCommand(*options.argument)
                                                : corvex::SendTypedRawCommand(*options.argument);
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
