// Finding the board's port: every candidate is asked to identify itself, from COM12 down to
// COM0, and the first whose answer names the chip family becomes the link's port.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvex {

inline constexpr int kHighestCandidatePort = 12;
inline constexpr std::string_view kIdentifyPayload = "FF";
inline constexpr std::string_view kChipFamilyName = "MXD52";
inline constexpr std::string_view kPortFoundMessage = "**** COM Port found! ****";

// The main window's hidden port list, which mirrors the port found.
struct PortList {
  std::vector<std::string> items;
  int selected = 0;
};

const PortList& HiddenPortList();

// The COM numbers a search asks, read from a list such as "COM3,COM5": every name one of COM0
// to COMkHighestCandidatePort. Otherwise why the list cannot be read.
std::variant<std::vector<int>, std::string> ReadSearchList(std::string_view list);

// Limits the search to these COM numbers (other instruments may be attached to the rest, and
// the search writes its identification frame to every port it asks); empty for all of them,
// the start state. The search keeps its own order, highest number first.
void LimitPortSearch(std::vector<int> numbers);

// The ports the search asks, as messages name them: "COM12 to COM0", or "COM5, COM3".
std::string SearchedPortsText();

// AutoDetectPort's results.
inline constexpr int kPortFound = 1;
inline constexpr int kNoPortFound = 0;

// Returns kPortFound when the board was found (and the port name set), kNoPortFound otherwise;
// the probing port is closed again either way.
int AutoDetectPort();

// What the board found by the last search answered when asked to identify itself, without the
// line ends after it; empty when no search found one.
const std::string& FoundBoardIdentification();

// Closes the link's port and searches again; AutoDetectPort's result.
int RedetectPort();

// Makes `name` the link's port and selects it in the hidden port list.
void SetPortName(const std::string& name);

// Back to the start state of the hidden port list ("COM1" to "COM10", the first selected) and
// of the search's limit (every candidate).
void ResetPortSearch();

}  // namespace corvex
