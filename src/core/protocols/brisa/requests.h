// Brisa requests: the module's parameters, the protocol set-up and the builder that turns a
// command of the command table into a board payload. The board runs the air interface: "34"
// carries a SID poll, "18" any other request; both go on with the request word (the command
// code times 8, plus 2 when addressed), then the tag's SID when addressed, then the command's
// fields. Replies are not decoded: test programs compare them as text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

// Set by test-program lines only; kept for the whole run.
struct BrisaParams {
  std::string sid;          // 8 digits, sent when addressed
  std::string blockSize;    // bytes per block, a hex number; empty or unreadable counts as 1
  std::string blockNumber;  // 2 digits
  std::string data;         // 2 x block size digits
  int addressed = 0;
  int info = 0;  // a SID poll asks for the tags' information too
  int halfPower = 0;
};

BrisaParams& ParamsBrisa();

namespace brisa {

// Command indices: the test programs' keyword order.
enum CommandIndex : int {
  kSidPoll = 0,
  kGetVersion = 1,
  kGetBlock = 2,
  kPutBlock = 3,
  kPutBlockLock = 4,
  kLockBlock = 5,
  kQuiet = 6,
};
inline constexpr int kCommandCount = 7;

// The fields a command takes after the request word, appended in this order.
enum Field : unsigned {
  kSidField = 1U << 0,  // only when addressed
  kInfoField = 1U << 1,
  kBlockNumberField = 1U << 2,
  kDataField = 1U << 3,
};

struct Command {
  std::string_view name;
  std::string_view boardCommand;  // "34" or "18"
  unsigned code;                  // the Brisa command code
  unsigned fields;                // Field bits
};

const std::array<Command, kCommandCount>& CommandTable();

// Field names of the checks and their messages.
inline constexpr std::string_view kSidFieldName = "SID";
inline constexpr std::string_view kInfoFieldName = "Info";
inline constexpr std::string_view kBlockNumberFieldName = "Block Number";
inline constexpr std::string_view kDataFieldName = "Data";

}  // namespace brisa

// The payload of command `index`. Every failed field check is shown, then "Send aborted", and
// nothing is returned.
std::optional<std::string> BuildBrisaPayload(int index, const BrisaParams& params);

// Sets the chip up for Brisa tags at the power of ParamsBrisa and opens the protocol gate.
// Returns 1 when the closing ResetSpecialFunctions failed, else 0.
int SetProtocolBrisa();

// Builds, checks and sends command `index` from ParamsBrisa and reads its reply. Returns 0 when
// sent and read, 1 otherwise (reported, or logged as kSetProtocolMessage while the gate is
// closed).
int SendBrisaCommand(int index, std::string& reply);

// Back to the start state: parameters cleared, no protocol set up.
void ResetBrisaState();

}  // namespace corvex
