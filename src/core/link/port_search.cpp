#include "link/port_search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "link/link.h"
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

struct PortSearchState {
  PortList hiddenPortList = InitialPortList();
  std::vector<int> searchLimit;     // empty: every candidate
  std::string foundIdentification;  // the found board's answer to identify
};

PortSearchState portSearch;

bool IsSearched(int number) {
  return portSearch.searchLimit.empty() || std::ranges::count(portSearch.searchLimit, number) > 0;
}

// The candidates the search asks, in its order.
std::vector<int> SearchedNumbers() {
  std::vector<int> numbers;
  for (int number = kHighestCandidatePort; number >= 0; --number) {
    if (IsSearched(number)) numbers.push_back(number);
  }
  return numbers;
}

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
  if (const auto refusal = detail::OpenCandidatePort(name)) {
    // Most candidates have no device; any other reason may be why the board is not found.
    if (!refusal->missing) LogNotice(InstalledLink().Describe(name) + ": " + refusal->reason);
    return false;
  }
  if (SendCommand(kIdentifyPayload, kFramedMode) != 0) return false;
  std::string reply;
  ReadReply(reply, kReplyCapacity);
  if (reply.find(kChipFamilyName) == std::string::npos) return false;
  while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
  portSearch.foundIdentification = std::move(reply);
  return true;
}

}  // namespace

const PortList& HiddenPortList() { return portSearch.hiddenPortList; }

const std::string& FoundBoardIdentification() { return portSearch.foundIdentification; }

std::variant<std::vector<int>, std::string> ReadSearchList(std::string_view list) {
  const std::string highest = "COM" + std::to_string(kHighestCandidatePort);
  std::vector<int> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, comma - start);
    const auto number = PortNumber(name);
    if (name.empty()) {
      return "--search takes COM names separated by commas, such as COM3,COM5; '" +
             std::string(list) + "' has an empty one";
    }
    if (!number || *number > kHighestCandidatePort || name != "COM" + std::to_string(*number)) {
      return "--search takes COM0 to " + highest + ", not '" + std::string(name) + "'";
    }
    numbers.push_back(*number);
    if (comma == list.size()) return numbers;
    start = comma + 1;
  }
}

void LimitPortSearch(std::vector<int> numbers) { portSearch.searchLimit = std::move(numbers); }

std::string SearchedPortsText() {
  if (portSearch.searchLimit.empty())
    return "COM" + std::to_string(kHighestCandidatePort) + " to COM0";
  std::string text;
  for (const int number : SearchedNumbers()) {
    text += (text.empty() ? "COM" : ", COM") + std::to_string(number);
  }
  return text;
}

int AutoDetectPort() {
  ExchangeScope search;
  // A port still held open here would lock this very process out of probing it.
  ClosePort();
  portSearch.foundIdentification.clear();
  for (const int number : SearchedNumbers()) {
    const std::string name = "COM" + std::to_string(number);
    LogMessage(name);
    const bool found = ProbeIdentifies(name);
    ClosePort();
    if (found) {
      SetPortName(name);
      LogMessage(kPortFoundMessage, ShowFramesFlag() == 0 ? 1 : 0);
      return kPortFound;
    }
  }
  return kNoPortFound;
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
    auto& list = portSearch.hiddenPortList;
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

void ResetPortSearch() { portSearch = PortSearchState{}; }

}  // namespace corvex
