// ports: where COM0 to COM12 lead on this machine, and whether this user may open them.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "link/port_access.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "session.h"

namespace corvex::cli {
namespace {

// Opens nothing: an open alone resets some boards.
int RunPorts(Session& /*session*/) {
  struct Row {
    std::string name;
    std::string device;
    std::string state;
  };
  std::vector<Row> rows;
  for (int number = 0; number <= kHighestCandidatePort; ++number) {
    const std::string name = "COM" + std::to_string(number);
    const PortAccess access = CheckPortAccess(PortDevicePath(name));
    std::string state = access.usable ? "can be opened" : access.reason;
    if (access.exists && !access.usable) state.insert(0, "exists, cannot be opened: ");
    rows.push_back({name, DescribeDevice(name), std::move(state)});
  }
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.device.size());
  for (const Row& row : rows) {
    std::cout << row.name << std::string(7 - row.name.size(), ' ') << row.device
              << std::string(width + 2 - row.device.size(), ' ') << row.state << '\n';
  }
  return kExitDone;
}

std::variant<CommandRun, UsageError> ParsePorts(const ParsedArguments& arguments) {
  if (!arguments.Operands().empty()) return UsageError{"'ports' takes no argument"};
  return CommandRun(&RunPorts);
}

}  // namespace

constinit const Command kPortsCommand = {
    .name = "ports",
    .operands = "",
    .summary = "list COM0 to COM12: the device each names, and whether it can be opened",
    .help =
        "Lists COM0 to COM12, each with the device it stands for (after --port-dir or\n"
        "$CORVEX_PORT_DIR, else /dev/ttyUSBn or /dev/ttyACMn) and its state: missing, can\n"
        "be opened, or why this user cannot open it. Sends nothing and opens no device.\n",
    .options = {},
    .parse = &ParsePorts,
    .opensLog = false,
};

}  // namespace corvex::cli
