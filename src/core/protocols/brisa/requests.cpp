/*
 * Builds Brisa board payloads from the command table and the module's parameters, and sends them
 * once the protocol is set up. One function-local State holds the parameters and the gate value,
 * and every function here reaches it through ModuleState. SetProtocolBrisa marks the state as set
 * before it writes the chip set-up. SendBrisaCommand passes the gate with that state, builds the
 * payload from the same parameters and exchanges it. ResetBrisaState clears both.
 */
#include "protocols/brisa/requests.h"

#include <algorithm>
#include <climits>

#include "link/hex_field.h"
#include "link/link.h"
#include "protocols/chip_setup.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using brisa::kBlockNumberField;
using brisa::kDataField;
using brisa::kInfoField;
using brisa::kSidField;

// Row order must match brisa::CommandIndex, because BuildBrisaPayload picks a row by that index;
// the code column becomes the request word and the field bits choose what follows it.
constexpr std::array<brisa::Command, brisa::kCommandCount> kCommands = {{
    {"SID poll", "34", 0x0A, kInfoField},
    {"Get Version", "18", 0x03, kSidField},
    {"Get Block", "18", 0x01, kSidField | kBlockNumberField},
    {"Put Block", "18", 0x05, kSidField | kBlockNumberField | kDataField},
    {"Put Block Lock", "18", 0x07, kSidField | kBlockNumberField | kDataField},
    {"Lock Block", "18", 0x08, kSidField | kBlockNumberField},
    {"Quiet", "18", 0x0B, kSidField},
}};

// The ISO control value that sets the chip for Brisa tags.
constexpr unsigned kBrisaIsoControl = 0x13;

// Added to the request word when addressed, so an addressed request word is code * 8 + 2.
constexpr unsigned kAddressedBit = 2;
// The Info field's value for a SID poll: kInfoRequested when params.info is set, kNoInfo
// otherwise.
constexpr std::string_view kInfoRequested = "80";
constexpr std::string_view kNoInfo = "00";
constexpr int kSidDigits = 8;
constexpr int kBlockNumberDigits = 2;

struct State {
  BrisaParams params;
  int protocolState = kProtocolNotSet;
};

// Created on first use and shared by every function here, so parameters set by program lines stay
// in place until ResetBrisaState.
State& ModuleState() {
  static State state;
  return state;
}

// Two digits per byte of a block; the block size is read as the C library's "%x" reads it.
int DataDigits(const BrisaParams& params) {
  // An empty or unreadable size counts as 1, giving 2 digits; "10" reads as 16 bytes and gives 32
  // digits.
  const long long blockSize =
      params.blockSize.empty() ? 1 : ParseHexNumber(params.blockSize).value_or(1);
  // Clamped so that a large block size cannot overflow int.
  return static_cast<int>(std::min(2 * blockSize, static_cast<long long>(INT_MAX)));
}

}  // namespace

BrisaParams& ParamsBrisa() { return ModuleState().params; }

const std::array<brisa::Command, brisa::kCommandCount>& brisa::CommandTable() { return kCommands; }

std::optional<std::string> BuildBrisaPayload(int index, const BrisaParams& params) {
  // An index outside the table yields no payload and shows nothing.
  if (index < 0 || index >= brisa::kCommandCount) return std::nullopt;
  const brisa::Command& command = kCommands.at(static_cast<std::size_t>(index));
  // Example: Get Block (code 0x01) addressed gives 1 * 8 + 2 = 10, sent as "000a"; unaddressed it
  // gives "0008".
  const unsigned requestWord = command.code * 8 + (params.addressed != 0 ? kAddressedBit : 0);
  PayloadBuilder payload(command.boardCommand);
  payload.Add(FormatText("%4.4x", requestWord));
  // The SID goes out only for commands that take it and only when addressed; an unaddressed Get
  // Version sends just the request word.
  if ((command.fields & kSidField) != 0 && params.addressed != 0) {
    payload.Field(kSidDigits, params.sid, brisa::kSidFieldName);
  }
  if ((command.fields & kInfoField) != 0) {
    payload.Field(0, params.info != 0 ? kInfoRequested : kNoInfo, brisa::kInfoFieldName);
  }
  if ((command.fields & kBlockNumberField) != 0) {
    payload.Field(kBlockNumberDigits, params.blockNumber, brisa::kBlockNumberFieldName);
  }
  if ((command.fields & kDataField) != 0) {
    payload.Field(DataDigits(params), params.data, brisa::kDataFieldName);
  }
  // Empty when any field check above failed.
  return payload.Finish();
}

int SetProtocolBrisa() {
  State& state = ModuleState();
  // The gate opens before the writes, and stays open even when they fail; the return value carries
  // the failure.
  state.protocolState = 1;
  return WriteProtocolSetUp(kBrisaIsoControl, state.params.halfPower);
}

int SendBrisaCommand(int index, std::string& reply) {
  // A closed gate returns 1 before anything is built or sent.
  if (!PassProtocolGate(ModuleState().protocolState)) return 1;
  const auto payload = BuildBrisaPayload(index, ModuleState().params);
  // The builder has already shown why.
  if (!payload) return 1;
  return ExchangeCommand(*payload, reply);
}

// Closes the gate again: sends fail until SetProtocolBrisa runs.
void ResetBrisaState() { ModuleState() = State{}; }

}  // namespace corvex
