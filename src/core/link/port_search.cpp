#include "link/port_search.h"

#include <cstdlib>
#include <optional>

#include "link/link.h"
#include "link/port_access.h"
#include "link/port_names.h"
#include "log/log.h"
#include "shell/shell.h"

namespace corvex {
namespace {

PortList InitialPortList() {
  PortList list;
  for (int number = 1; number <= 10; ++number) list.items.push_back("COM" + std::to_string(number));
  return list;
}

PortList hiddenPortList = InitialPortList();

// The decimal number after the first three characters, read as "%d" reads it.
std::optional<long> NumberAfterPrefix(const std::string& name) {
  if (name.size() <= 3) return std::nullopt;
  const char* start = name.c_str() + 3;
  char* end = nullptr;
  const long number = std::strtol(start, &end, 10);
  if (end == start) return std::nullopt;
  return number;
}

bool ProbeIdentifies(const std::string& name) {
  const std::string device = PortDevicePath(name);
  int error = 0;
  SerialPort port = SerialPort::Open(device, &error);
  if (!port.IsOpen()) {
    // Most candidates have no device; any other reason may be why the board is not found.
    if (!IsMissingDevice(error))
      LogNotice(DescribePort(name) + ": " + OpenFailureReason(device, error));
    return false;
  }
  port.SetTimeouts(kQuickTimeouts);
  detail::AttachPort(std::move(port), name);
  if (SendCommand(kIdentifyPayload, kFramedMode) != 0) return false;
  std::string reply;
  ReadReply(reply, kReplyCapacity);
  return reply.find(kChipFamilyName) != std::string::npos;
}

}  // namespace

const PortList& HiddenPortList() { return hiddenPortList; }

int AutoDetectPort() {
  ExchangeScope search;
  // A port still held open here would lock this very process out of probing it.
  ClosePort();
  for (int number = kHighestCandidatePort; number >= 0; --number) {
    const std::string name = "COM" + std::to_string(number);
    LogMessage(name);
    const bool found = ProbeIdentifies(name);
    ClosePort();
    if (found) {
      SetPortName(name);
      LogMessage(kPortFoundMessage, ShowFramesFlag() == 0 ? 1 : 0);
      return 1;
    }
  }
  return 0;
}

int RedetectPort() {
  ClosePort();
  return AutoDetectPort();
}

void SetPortName(const std::string& name) {
  detail::StorePortName(name);
  // A name without a number (a device path) leaves the list as it is; the window still shows
  // the port in use.
  if (const auto number = NumberAfterPrefix(name)) {
    auto& list = hiddenPortList;
    const long index = *number - 1;
    if (index >= 0 && index < static_cast<long>(list.items.size())) {
      list.selected = static_cast<int>(index);
    } else {
      list.items.push_back(name);
      list.selected = static_cast<int>(list.items.size()) - 1;
    }
  }
  CurrentShell().PortListChanged();
}

void ResetPortSearch() { hiddenPortList = InitialPortList(); }

}  // namespace corvex
