// ISO 14443B requests: the module's parameters and protocol state, the ATQBs of the page's last
// Request, the protocol set-up, and the payloads of the four commands. The board runs the
// Type B protocol itself: "B0" and "B1" ask it for every card's ATQB (Request, Wake up), and
// "18" carries ATTRIB and HLTB byte by byte.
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
struct Iso14443BParams {
  std::string pupi;
  // Test programs cannot set these two; they start as the page does, so that a program's ATTRIB
  // has them.
  std::string maxFrame = "8";
  std::string protocolType = "1";  // ATTRIB says ISO 14443-4 unless this begins with "not"
  std::string tr0;
  std::string tr1;
  int eof = 0;
  int sof = 0;
  std::string pcdToPicc;
  std::string piccToPcd;
  std::string cid;
  int halfPower = 0;
};

Iso14443BParams& Params14443B();

// -1 until the first Set Protocol, then 1.
int ProtocolState14443B();

namespace iso14443b {

enum Command : int { kRequest, kWakeUp, kAttrib, kHalt };
inline constexpr int kCommandCount = 4;

// The entry fields a command takes.
enum Field : unsigned {
  kPupiField = 1U << 0,
  kTr0Field = 1U << 1,
  kTr1Field = 1U << 2,
  kEofField = 1U << 3,
  kSofField = 1U << 4,
  kPcdToPiccField = 1U << 5,
  kPiccToPcdField = 1U << 6,
  kCidField = 1U << 7,
  kMaxFrameField = 1U << 8,
};

const std::array<CommandRow, kCommandCount>& CommandTable();

// Field names of the entry checks.
inline constexpr std::string_view kPupiFieldName = "PUPI";
inline constexpr std::string_view kMaxFrameFieldName = "Max Frame";
inline constexpr std::string_view kCidFieldName = "CID";

// One card's answer to Request or Wake up.
struct Atqb {
  std::string pupi;  // 8 digits
  std::string afi;   // 2 digits
  int applications = 0;
  std::string bitRate;  // 2 digits
  int maxFrame = 0;     // code 0 to 15
  int protocolType = 0;
  int fwi = 0;
  int adc = 0;  // 0 to 3
  int fo = 0;   // 0 to 3: bit 1 NAD, bit 0 CID

  friend bool operator==(const Atqb&, const Atqb&) = default;
};

inline constexpr std::size_t kMaxCards = 32;

}  // namespace iso14443b

// The ATQBs of the page's last Request (test programs' Requests leave it alone).
const std::vector<iso14443b::Atqb>& AtqbTable();
void SetAtqbTable(std::vector<iso14443b::Atqb> cards);

// The payload of command `index`; nothing after every failed check has been shown and then
// "Send aborted".
std::optional<std::string> Build14443BPayload(int index, const Iso14443BParams& params);

// Writes the chip's ISO control register for ISO 14443B at 106 kbit/s with the power of
// Params14443B, and opens the protocol gate. Returns 1 when the closing ResetSpecialFunctions
// failed, else 0.
int SetProtocol14443B();

// Builds command `index` from Params14443B, sends it and reads its reply. Returns 0 when sent
// and read, 1 otherwise (reported, or logged "Please, set Protocol" while the gate is closed).
int Send14443BCommand(int index, std::string& reply);

// After the page's Request: the cards it found may be addressed.
CommandAdvance RequestAdvance14443B();

// When the page is shown.
CommandAdvance ResetAdvance14443B();

// Back to the start state: parameters as at start, table empty, no protocol set up.
void ResetIso14443BState();

}  // namespace corvex
