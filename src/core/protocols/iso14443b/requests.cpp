#include "protocols/iso14443b/requests.h"

#include <utility>

#include "link/link.h"
#include "protocols/chip_setup.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace iso14443b;

constexpr unsigned kAttribFields = kPupiField | kTr0Field | kTr1Field | kEofField | kSofField |
                                   kPcdToPiccField | kPiccToPcdField | kCidField | kMaxFrameField;

constexpr std::array<CommandRow, kCommandCount> kCommands = {{
    {"Request", 0},
    {"Wake up", 0},
    {"Attrib", kAttribFields},
    {"Halt", kPupiField},
}};

// 106 kbit/s both ways.
constexpr unsigned kIsoControl14443B = 0x0C;

// Firmware commands: every card's ATQB, for REQB and WUPB (the firmware's own option byte
// follows), and a request passed on.
constexpr std::string_view kRequestPayload = "B004";
constexpr std::string_view kWakeUpPayload = "B104";
constexpr std::string_view kRequestCommand = "18";

// The request bytes: ATTRIB (PUPI and four parameters follow) and HLTB (PUPI follows).
constexpr std::string_view kAttribRequest = "1D";
constexpr std::string_view kHltbRequest = "50";

// ATTRIB Param 3 says whether the card is to speak ISO 14443-4.
constexpr std::string_view kNotCompliantPrefix = "not";

struct State {
  Iso14443BParams params;
  std::vector<Atqb> cards;
  int protocolState = kProtocolNotSet;
};

State& ModuleState() {
  static State state;
  return state;
}

std::optional<std::string> AttribPayload(const Iso14443BParams& params) {
  PayloadBuilder payload(kRequestCommand);
  payload.Add(kAttribRequest).Field(8, params.pupi, kPupiFieldName);
  // Param 1: the minimum delays TR0 and TR1, then whether the card may leave out EOF and SOF.
  const unsigned tr0 = payload.Number(params.tr0);
  const unsigned tr1 = payload.Number(params.tr1);
  payload.Add(FormatText("%2.2x", ((tr0 & 3U) << 6) | ((tr1 & 3U) << 4) |
                                      (params.eof != 0 ? 1U << 3 : 0U) |
                                      (params.sof != 0 ? 1U << 2 : 0U)));
  // Param 2: the bit rates each way above the largest frame the reader takes.
  const unsigned toCard = payload.Number(params.pcdToPicc);
  const unsigned toReader = payload.Number(params.piccToPcd);
  payload.Add(FormatText("%x", ((toCard & 3U) << 2) | (toReader & 3U)))
      .Field(-1, params.maxFrame, kMaxFrameFieldName);
  // Param 3: the protocol type; Param 4: the CID.
  payload.Add(params.protocolType.starts_with(kNotCompliantPrefix) ? "00" : "01")
      .Add("0")
      .Field(-1, params.cid, kCidFieldName);
  return payload.Finish();
}

}  // namespace

Iso14443BParams& Params14443B() { return ModuleState().params; }

int ProtocolState14443B() { return ModuleState().protocolState; }

const std::array<CommandRow, kCommandCount>& iso14443b::CommandTable() { return kCommands; }

const std::vector<Atqb>& AtqbTable() { return ModuleState().cards; }

void SetAtqbTable(std::vector<Atqb> cards) { ModuleState().cards = std::move(cards); }

std::optional<std::string> Build14443BPayload(int index, const Iso14443BParams& params) {
  switch (index) {
    case kRequest:
      return std::string(kRequestPayload);
    case kWakeUp:
      return std::string(kWakeUpPayload);
    case kAttrib:
      return AttribPayload(params);
    case kHalt: {
      PayloadBuilder payload(kRequestCommand);
      payload.Add(kHltbRequest).Field(8, params.pupi, kPupiFieldName);
      return payload.Finish();
    }
    default:
      return std::nullopt;
  }
}

int SetProtocol14443B() {
  State& state = ModuleState();
  state.protocolState = 1;
  return WriteProtocolSetUp(kIsoControl14443B, state.params.halfPower);
}

int Send14443BCommand(int index, std::string& reply) {
  const State& state = ModuleState();
  if (!PassProtocolGate(state.protocolState)) return 1;
  const auto payload = Build14443BPayload(index, state.params);
  return payload && ExchangeCommand(*payload, reply) == 0 ? 0 : 1;
}

CommandAdvance RequestAdvance14443B() {
  return CommandAdvance{CommandBits({kWakeUp, kAttrib, kHalt}), 0, kPupiField, 0, -1};
}

CommandAdvance ResetAdvance14443B() {
  return CommandAdvance{CommandBits({kRequest}), CommandBits({kWakeUp, kAttrib, kHalt}), 0, 0,
                        kRequest};
}

void ResetIso14443BState() { ModuleState() = State{}; }

}  // namespace corvex
