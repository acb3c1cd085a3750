/*
 * Builds EPC board payloads from the command table and the module's parameters, and sends them
 * once the protocol is set up. One function-local State holds the parameters and the gate value,
 * shared by every function here. SetProtocolEPC opens the gate and writes the chip set-up.
 * SendEPCCommand passes the gate, builds the payload and hands the exchange the span of Destroy's
 * password, so that the log can hide it. ResetEpcState clears both.
 */
#include "protocols/epc/requests.h"

#include <utility>

#include "protocols/chip_setup.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using epc::kBlockNumberField;
using epc::kDataField;
using epc::kEpcIdField;
using epc::kPasswordField;
using epc::kSlotsField;

// Row order must match epc::CommandIndex. Begin Round has no command word: after "54" comes only
// its slot byte.
constexpr std::array<epc::Command, epc::kCommandCount> kCommands = {{
    {"Begin Round", "54", std::nullopt, kSlotsField},
    {"Complete Reset", "18", 0x0012, 0},
    {"Block Write", "18", 0x0001, kBlockNumberField | kDataField},
    {"Lock Block", "18", 0x0020, kBlockNumberField},
    {"Lock Whole Memory", "18", 0x0021, 0},
    {"Destroy", "18", 0x0002, kEpcIdField | kPasswordField},
}};

// The ISO control value that sets the chip for EPC tags.
constexpr unsigned kEpcIsoControl = 0x14;

// Only exactly "0" picks one slot; any other value, empty included, sends kSeveralSlots.
constexpr std::string_view kOneSlotChoice = "0";
constexpr std::string_view kOneSlot = "00";
constexpr std::string_view kSeveralSlots = "01";
constexpr int kByteDigits = 2;
constexpr int kPasswordDigits = 6;

// The parameters together with the gate value that SetProtocolEPC opens and SendEPCCommand checks.
struct State {
  EpcParams params;
  int protocolState = kProtocolNotSet;
};

State& ModuleState() {
  static State state;
  return state;
}

}  // namespace

EpcParams& ParamsEPC() { return ModuleState().params; }

const std::array<epc::Command, epc::kCommandCount>& epc::CommandTable() { return kCommands; }

// An index outside the table yields no payload and shows nothing.
std::optional<EpcPayload> BuildEPCPayload(int index, const EpcParams& params) {
  if (index < 0 || index >= epc::kCommandCount) return std::nullopt;
  const epc::Command& command = kCommands.at(static_cast<std::size_t>(index));
  PayloadBuilder payload(command.boardCommand);
  // Example: Block Write's word 0x0001 is added as "0001".
  if (command.word) payload.Add(FormatText("%4.4x", *command.word));
  if ((command.fields & kSlotsField) != 0) {
    payload.Add(params.numberOfSlots == kOneSlotChoice ? kOneSlot : kSeveralSlots);
  }
  if ((command.fields & kBlockNumberField) != 0) {
    payload.Field(kByteDigits, params.blockNumber, epc::kBlockNumberFieldName);
  }
  if ((command.fields & kDataField) != 0) {
    payload.Field(kByteDigits, params.data, epc::kDataFieldName);
  }
  if ((command.fields & kEpcIdField) != 0) {
    payload.Field(0, params.epcId, epc::kEpcIdFieldName);
  }
  // The span starts at the text's length before the password is appended, so it covers exactly the
  // password digits; for Destroy they come after the board command, the word and the EPC ID.
  std::optional<SecretSpan> secret;
  if ((command.fields & kPasswordField) != 0) {
    secret = SecretSpan{payload.Text().size(), kPasswordDigits};
    payload.Field(kPasswordDigits, params.password, epc::kPasswordFieldName);
  }
  auto text = payload.Finish();
  // A failed check drops the payload and its span together.
  if (!text) return std::nullopt;
  return EpcPayload{std::move(*text), secret};
}

int SetProtocolEPC() {
  State& state = ModuleState();
  // The gate opens before the writes and stays open even when they fail.
  state.protocolState = 1;
  return WriteProtocolSetUp(kEpcIsoControl, state.params.halfPower);
}

int SendEPCCommand(int index, std::string& reply) {
  if (!PassProtocolGate(ModuleState().protocolState)) return 1;
  const auto payload = BuildEPCPayload(index, ModuleState().params);
  if (!payload) return 1;
  // The span travels with the text so that the log can replace those characters.
  return ExchangeCommand(payload->text, reply, payload->secret);
}

// Closes the gate again: sends fail until SetProtocolEPC runs.
void ResetEpcState() { ModuleState() = State{}; }

}  // namespace corvex
