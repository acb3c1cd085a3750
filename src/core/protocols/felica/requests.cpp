/*
 * Keeps the FeliCa module's one shared state (parameters, the card table and the protocol state)
 * in a static reached through ModuleState, and builds and sends Polling, Check and Update from it.
 * SetProtocolFeliCa has to run before any send, because it sets the protocol state to 1 and
 * PassProtocolGate refuses every send until then. A send builds its payload from the stored
 * parameters with BuildFeliCaPayload and hands it to ExchangeCommand. ResetFeliCaState swaps in a
 * default State, which empties the table and closes the gate again.
 */
#include "protocols/felica/requests.h"

#include <utility>

#include "link/link.h"
#include "protocols/chip_setup.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace felica;

// Rows follow the order of the Command enum, so a command index picks its row; the field bits name
// what each payload reads.
constexpr std::array<CommandRow, kCommandCount> kCommands = {{
    {"Polling", kSlotsField},
    {"Check", kMidField},
    {"Update", kMidField},
}};

// Only the start of the speed text is compared, so "212" or "212k" selects 0x1A, and any other
// text, empty included, selects 0x1B.
constexpr std::string_view kSpeed212 = "212";
constexpr unsigned kIsoControl212 = 0x1A;
constexpr unsigned kIsoControl424 = 0x1B;

// Firmware commands: Polling (the time-slot byte follows), and a request passed on.
constexpr std::string_view kPollingCommand = "44";
constexpr std::string_view kRequestCommand = "18";
// The FeliCa command codes of Check and Update.
constexpr unsigned kCheckCode = 0x06;
constexpr unsigned kUpdateCode = 0x08;

// One instance serves the page and test programs alike; cards is filled only through
// SetFeliCaCardTable.
struct State {
  FeliCaParams params;
  std::vector<Card> cards;
  int protocolState = kProtocolNotSet;
};

State& ModuleState() {
  static State state;
  return state;
}

// Check and Update: the command word, then the card.
std::optional<std::string> CardRequest(unsigned code, const FeliCaParams& params) {
  // Check starts "180006" and Update "180008" (the code as four hex digits), then the MID field is
  // appended and checked under kMidFieldName.
  PayloadBuilder payload(kRequestCommand);
  payload.Add(FormatText("%4.4x", code)).Field(2, params.mid, kMidFieldName);
  // Finish gives nothing when the MID check failed, and the send then stops before anything
  // reaches the link.
  return payload.Finish();
}

}  // namespace

FeliCaParams& ParamsFeliCa() { return ModuleState().params; }

int ProtocolStateFeliCa() { return ModuleState().protocolState; }

const std::array<CommandRow, kCommandCount>& felica::CommandTable() { return kCommands; }

const std::vector<Card>& FeliCaCardTable() { return ModuleState().cards; }

void SetFeliCaCardTable(std::vector<Card> cards) { ModuleState().cards = std::move(cards); }

// An index outside the three commands gives nothing without any check being run.
std::optional<std::string> BuildFeliCaPayload(int index, const FeliCaParams& params) {
  switch (index) {
    case kPolling: {
      PayloadBuilder payload(kPollingCommand);
      payload.Field(2, params.numberOfSlots, kSlotsFieldName);
      return payload.Finish();
    }
    case kCheck:
      return CardRequest(kCheckCode, params);
    case kUpdate:
      return CardRequest(kUpdateCode, params);
    default:
      return std::nullopt;
  }
}

int SetProtocolFeliCa() {
  State& state = ModuleState();
  // The state is set before the register write, so the gate opens even when WriteProtocolSetUp
  // returns 1.
  state.protocolState = 1;
  const bool speed212 = state.params.speed.starts_with(kSpeed212);
  return WriteProtocolSetUp(speed212 ? kIsoControl212 : kIsoControl424, state.params.halfPower);
}

int SendFeliCaCommand(int index, std::string& reply) {
  const State& state = ModuleState();
  // While the gate is closed, nothing is built and reply is not touched.
  if (!PassProtocolGate(state.protocolState)) return 1;
  const auto payload = BuildFeliCaPayload(index, state.params);
  // A failed build and a failed exchange both give 1; after a failed build the reply is left as
  // passed in.
  return payload && ExchangeCommand(*payload, reply) == 0 ? 0 : 1;
}

CommandAdvance ResetAdvanceFeliCa() {
  // Only Polling is in the first set and named last; Check and Update are in the second set, and
  // there are no field masks.
  return CommandAdvance{CommandBits({kPolling}), CommandBits({kCheck, kUpdate}), 0, 0, kPolling};
}

// Assigning a fresh State also puts protocolState back to kProtocolNotSet, so sends fail until the
// next Set Protocol.
void ResetFeliCaState() { ModuleState() = State{}; }

}  // namespace corvex
