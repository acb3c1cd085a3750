// ISO 15693 requests: the module's parameters and protocol state, the protocol set-up, and the
// builder that turns a command of the command table into board payloads. The board does the air
// interface: "14" carries an Inventory request, "18" any other, both followed by the request
// flags, the command code and the parameters, without SOF, CRC or EOF.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/payload_builder.h"

namespace corvex {

// Shared by the page (copied in before every command) and test programs ("flag", "set").
struct Iso15693Params {
  int doubleSubCarrier = 0;
  int highDataRate = 0;
  int inventory = 0;
  int selectOrAfi = 0;
  int addressedOrOneSlot = 0;  // the UID goes out only when this is 1
  int option = 0;
  std::string uid;  // least significant byte first, as it goes to the tag
  std::string firstBlock;
  std::string numberOfBlocks;  // minus one
  std::string data;            // least significant byte first
  std::string dsfid;
  std::string afi;
  std::string dataCodingMode;  // "4" or "256"; only test programs set it
  int halfPower = 0;
};

Iso15693Params& Params15693();

// The data coding index of the last set-up (0: 1 out of 4, 1: 1 out of 256); -1 until one.
int Coding15693();

// Command indices: the page's radio order and the test programs' keyword order.
enum Command15693Index : int {
  kInventory15693 = 0,
  kReadSingleBlock15693 = 1,
  kWriteSingleBlock15693 = 2,
  kLockBlock15693 = 3,
  kReadMultipleBlocks15693 = 4,
  kWriteMultipleBlocks15693 = 5,
  kStayQuiet15693 = 6,
  kSelect15693 = 7,
  kResetToReady15693 = 8,
  kWriteAfi15693 = 9,
  kLockAfi15693 = 10,
  kWriteDsfid15693 = 11,
  kLockDsfid15693 = 12,
  kGetSystemInfo15693 = 13,
  kGetMultipleBlockSecurityStatus15693 = 14,
  kWriteTwoBlocks15693 = 15,
  kLockTwoBlocks15693 = 16,
};
inline constexpr int kCommandCount15693 = 17;

// The fields a command takes, appended in this order.
enum Field15693 : unsigned {
  kUidField15693 = 1U << 0,  // only when addressed
  kFirstBlockField15693 = 1U << 1,
  kNumberOfBlocksField15693 = 1U << 2,
  kDataField15693 = 1U << 3,
  kDsfidField15693 = 1U << 4,
  kAfiField15693 = 1U << 5,  // Inventory: only when the AFI is present
};

struct Command15693 {
  std::string_view name;          // as the page shows it
  std::string_view boardCommand;  // "14" or "18"
  std::string_view code;          // custom commands add the manufacturer code "07"
  unsigned fields;                // Field15693 bits
  int dataLength;                 // digits of Data; 0 when computed or unused
};

const std::array<Command15693, kCommandCount15693>& CommandTable15693();

// Field names of the entry checks and their messages.
inline constexpr std::string_view kUidFieldName = "UID";
inline constexpr std::string_view kFirstBlockFieldName = "First Block Number";
inline constexpr std::string_view kNumberOfBlocksFieldName = "Number of Blocks";
inline constexpr std::string_view kDataFieldName = "Data";
inline constexpr std::string_view kDsfidFieldName = "DSFID";
inline constexpr std::string_view kAfiFieldName = "AFI";

// Sub-carrier 0x01, data rate 0x02, inventory 0x04, select or AFI 0x10, address or one slot
// 0x20, option 0x40, as two upper-case digits.
std::string RequestFlags15693(const Iso15693Params& params);

// The payloads that carry command `index` (Write Multiple Blocks: one per block). Every failed
// field check is shown, then "Send aborted", and nothing is returned.
std::optional<std::vector<std::string>> Build15693Payloads(int index, const Iso15693Params& params);

// Writes the chip's ISO control register for ISO 15693 with the coding index, the flags and the
// power of Params15693, and opens the protocol gate. Returns 1 when the closing
// ResetSpecialFunctions failed, else 0.
int SetProtocol15693(int codingIndex);

// Builds, checks and sends command `index` from Params15693 and reads its reply (for Write
// Multiple Blocks, the last block's). Returns 0 when sent and read, 1 otherwise (reported, or
// logged as kSetProtocolMessage while the gate is closed).
int Send15693Command(int index, std::string& reply);

// Back to the start state: parameters cleared, no protocol set up.
void ResetIso15693State();

}  // namespace corvex
