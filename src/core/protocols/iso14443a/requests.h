// ISO 14443A requests: the module's parameters and protocol state, the UIDs of the page's last
// Anticollision, the protocol set-up, and the payloads of the six commands. The board runs the
// Type A protocol itself: "A001" asks it for every card's UID, "A2" + a UID as the card sent it
// selects that card, and "18" carries any other request byte by byte.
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
struct Iso14443AParams {
  std::string uid;  // display form; Select finds its raw form in UidTable14443A
  std::string fsdi;
  std::string cid;
  std::string dr;
  std::string ds;
  int halfPower = 0;
};

Iso14443AParams& Params14443A();

// -1 until the first Set Protocol, then 1.
int ProtocolState14443A();

namespace iso14443a {

enum Command : int { kAnticollision, kSelect, kHlta, kDeselect, kRats, kPps };
inline constexpr int kCommandCount = 6;

// The entry fields a command takes.
enum Field : unsigned {
  kUidField = 1U << 0,
  kFsdiField = 1U << 1,
  kCidField = 1U << 2,
  kDrField = 1U << 3,
  kDsField = 1U << 4,
};

const std::array<CommandRow, kCommandCount>& CommandTable();

// A UID found by Anticollision: as the page shows it, and as the card sent it (each cascade
// level with its check byte), which is what Select sends back.
struct UidEntry {
  std::string display;
  std::string raw;

  friend bool operator==(const UidEntry&, const UidEntry&) = default;
};

inline constexpr std::size_t kMaxUids = 32;

// Field names of the entry checks. CID goes out under "FCID".
inline constexpr std::string_view kFsdiFieldName = "FSDI";
inline constexpr std::string_view kCidFieldName = "FCID";

}  // namespace iso14443a

// The UIDs of the page's last Anticollision (test programs' Anticollisions leave it alone).
const std::vector<iso14443a::UidEntry>& UidTable14443A();
void SetUidTable14443A(std::vector<iso14443a::UidEntry> entries);

// The payload of command `index`; nothing after every failed check has been shown and then
// "Send aborted". Select fails when the UID parameter is not a display form in `uids`.
std::optional<std::string> Build14443APayload(int index, const Iso14443AParams& params,
                                              const std::vector<iso14443a::UidEntry>& uids);

// Writes the chip's ISO control register for ISO 14443A at 106 kbit/s with the power of
// Params14443A, and opens the protocol gate. Returns 1 when the closing ResetSpecialFunctions
// failed, else 0.
int SetProtocol14443A();

// Builds command `index` from Params14443A and UidTable14443A, sends it and reads its reply.
// Returns 0 when sent and read, 1 otherwise (reported, or logged "Please, set Protocol" while
// the gate is closed).
int Send14443ACommand(int index, std::string& reply);

// After the page's Execute of `command`: the first row of the command-advance table that
// matches, nothing when none does (Anticollision that found no UID, Select of a card that does
// not speak ISO 14443-4).
std::optional<CommandAdvance> CommandAdvance14443A(int command, std::size_t uidsFound,
                                                   std::string_view reply);

// When the page is shown.
CommandAdvance ResetAdvance14443A();

// Back to the start state: parameters cleared, table empty, no protocol set up.
void ResetIso14443AState();

}  // namespace corvex
