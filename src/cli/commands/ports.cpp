// ports: where COM0 to COM12 lead on this machine, whether this user may open them, and the
// serial devices present.
#include <array>
#include <iostream>
#include <string>
#include <variant>

#include "commands/commands.h"
#include "ports/port_listing.h"
#include "ports/serial_devices.h"
#include "session.h"

namespace corvex::cli {
namespace {

// The only option is --json, which prints the same listing as one JSON document instead of text;
// an unknown option or any operand never reaches RunPorts.
constexpr std::array kPortsOptions = {
    OptionSpec{.name = "--json",
               .valueName = "",
               .description = "the same as one JSON document: {\"ports\": [...], \"devices\": "
                              "[...]}"},
};

// Opens nothing: an open alone resets some boards.
int RunPorts(bool json) {
  PortListing listing;
  listing.comPorts = ListComPorts();
  // ListSerialDevices yields either the device list or a string telling why listing failed. On
  // failure the COM ports are still printed, with no devices, and the reason follows on stderr
  // with kExitFailed.
  auto devices = ListSerialDevices();
  const auto* failure = std::get_if<std::string>(&devices);
  if (failure == nullptr) listing.devices = std::move(std::get<std::vector<SerialDevice>>(devices));
  // The listing goes to stdout before any failure reaches stderr, so a caller reading stdout
  // always gets the COM ports, even when the run then exits 1.
  std::cout << (json ? PortListingJson(listing) : PortListingText(listing));
  if (failure == nullptr) return kExitDone;
  std::cerr << "corvex-cli: cannot list the serial devices: " << *failure << '\n';
  return kExitFailed;
}

std::variant<CommandRun, UsageError> ParsePorts(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'ports' takes no argument"};
  const bool json = arguments.Has("--json");
  // The session is ignored: the listing sends nothing, so no port is chosen.
  return CommandRun([json](Session& /*session*/) { return RunPorts(json); });
}

}  // namespace

constinit const Command kPortsCommand = {
    .name = "ports",
    .operands = "",
    .summary = "list COM0 to COM12 and the serial devices present",
    .help =
        "Lists COM0 to COM12, each with the device it stands for (after --port-dir or\n"
        "$CORVEX_PORT_DIR, else /dev/ttyUSBn or /dev/ttyACMn) and its state: missing, can\n"
        "be opened, or why this user cannot open it. Then the serial devices present on\n"
        "this machine: each device node with its /dev/serial/by-id name, USB vendor:product\n"
        "id, manufacturer, product and serial number, and the COM names that lead to it.\n"
        "Sends nothing and opens no device.\n",
    .options = kPortsOptions,
    .parse = &ParsePorts,
    .opensLog = false,
};

}  // namespace corvex::cli
