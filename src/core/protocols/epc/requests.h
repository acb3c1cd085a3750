// EPC requests: the module's parameters, the protocol set-up and the builder that turns a
// command of the command table into a board payload. The board runs the air interface: "54"
// starts a round (its byte: one slot or several), "18" carries any other request, a command
// word and the command's fields. Replies are not decoded: test programs compare them as text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "link/link.h"

namespace corvex {

// Set by test-program lines only; kept for the whole run. No password is built in.
struct EpcParams {
  std::string epcId;          // the tag Destroy names: a non-empty even number of digits
  std::string numberOfSlots;  // "0": one slot; anything else: several
  std::string password;       // Destroy's, 6 digits
  std::string blockNumber;    // 2 digits
  std::string data;           // 2 digits: one byte
  int halfPower = 0;
};

EpcParams& ParamsEPC();

namespace epc {

// Command indices: the test programs' keyword order.
enum CommandIndex : int {
  kBeginRound = 0,
  kCompleteReset = 1,
  kBlockWrite = 2,
  kLockBlock = 3,
  kLockWholeMemory = 4,
  kDestroy = 5,
};
inline constexpr int kCommandCount = 6;

// The fields a command takes after its command word, appended in this order.
enum Field : unsigned {
  kSlotsField = 1U << 0,
  kBlockNumberField = 1U << 1,
  kDataField = 1U << 2,
  kEpcIdField = 1U << 3,
  kPasswordField = 1U << 4,
};

struct Command {
  std::string_view name;
  std::string_view boardCommand;  // "54" or "18"
  std::optional<unsigned> word;   // the command word after "18"
  unsigned fields;                // Field bits
};

const std::array<Command, kCommandCount>& CommandTable();

// Field names of the checks and their messages.
inline constexpr std::string_view kBlockNumberFieldName = "Block Number";
inline constexpr std::string_view kDataFieldName = "Data";
inline constexpr std::string_view kEpcIdFieldName = "EPC ID";
inline constexpr std::string_view kPasswordFieldName = "Password";

}  // namespace epc

// A payload and the characters of it that no log line may show.
struct EpcPayload {
  std::string text;
  std::optional<SecretSpan> secret;  // Destroy's password
};

// The payload of command `index`. Every failed field check is shown, then "Send aborted", and
// nothing is returned.
std::optional<EpcPayload> BuildEPCPayload(int index, const EpcParams& params);

// Sets the chip up for EPC tags at the power of ParamsEPC and opens the protocol gate. Returns 1
// when the closing ResetSpecialFunctions failed, else 0.
int SetProtocolEPC();

// Builds, checks and sends command `index` from ParamsEPC and reads its reply; Destroy's
// password shows as asterisks in the log. Returns 0 when sent and read, 1 otherwise (reported,
// or logged as kSetProtocolMessage while the gate is closed).
int SendEPCCommand(int index, std::string& reply);

// Back to the start state: parameters cleared, no protocol set up.
void ResetEpcState();

}  // namespace corvex
