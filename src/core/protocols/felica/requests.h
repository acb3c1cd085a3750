// FeliCa requests: the module's parameters and protocol state, the cards of the page's last
// Polling, the protocol set-up, and the payloads of Polling, Check and Update. The board runs
// Polling itself ("44" + the time-slot byte); "18" carries Check and Update.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/command_table.h"

namespace corvex {

// Shared by the page (copied in before every command) and test programs ("set"). The texts are
// checked only when a command is built.
struct FeliCaParams {
  std::string mid;            // the card Check and Update address
  std::string numberOfSlots;  // Polling's time-slot byte
  std::string speed;          // "212..." selects 212 kbit/s, anything else 424 kbit/s
  int halfPower = 0;
};

FeliCaParams& ParamsFeliCa();

// -1 until the first Set Protocol, then 1.
int ProtocolStateFeliCa();

namespace felica {

enum Command : int { kPolling, kCheck, kUpdate };
inline constexpr int kCommandCount = 3;

// The entry fields a command takes.
enum Field : unsigned {
  kSlotsField = 1U << 0,
  kMidField = 1U << 1,
};

const std::array<CommandRow, kCommandCount>& CommandTable();

// Field names of the entry checks.
inline constexpr std::string_view kSlotsFieldName = "Number of Slots";
inline constexpr std::string_view kMidFieldName = "Manufacturer ID";

// One card's answer to Polling.
struct Card {
  std::string idm;            // 16 digits
  std::string pmm;            // 16 digits
  std::string requestedData;  // what follows the PMm

  friend bool operator==(const Card&, const Card&) = default;
};

inline constexpr std::size_t kMaxCards = 32;

}  // namespace felica

// The cards of the page's last Polling (test programs' Pollings leave it alone).
const std::vector<felica::Card>& FeliCaCardTable();
void SetFeliCaCardTable(std::vector<felica::Card> cards);

// The payload of command `index`; nothing after every failed check has been shown and then
// "Send aborted".
std::optional<std::string> BuildFeliCaPayload(int index, const FeliCaParams& params);

// Writes the chip's ISO control register for FeliCa at the speed and power of ParamsFeliCa, and
// opens the protocol gate. Returns 1 when the closing ResetSpecialFunctions failed, else 0.
int SetProtocolFeliCa();

// Builds command `index` from ParamsFeliCa, sends it and reads its reply. Returns 0 when sent
// and read, 1 otherwise (reported, or logged "Please, set Protocol" while the gate is closed).
int SendFeliCaCommand(int index, std::string& reply);

// When the page is shown: Polling alone.
CommandAdvance ResetAdvanceFeliCa();

// Back to the start state: parameters cleared, table empty, no protocol set up.
void ResetFeliCaState();

}  // namespace corvex
