/*
 * Keeps the ISO 14443A module's shared state: the parameters, the UIDs from the page's last
 * Anticollision, and the protocol state that gates every send. Select depends on that table: it
 * looks up the UID parameter by display form and sends the raw form stored beside it, so it can
 * only follow an Anticollision whose results were put in with SetUidTable14443A. The other
 * commands are fixed texts or are built field by field by PayloadBuilder. CommandAdvance14443A
 * decides which commands the page offers next, using the command just run, the number of UIDs
 * found and the reply.
 */
#include "protocols/iso14443a/requests.h"

#include <algorithm>
#include <utility>

#include "link/link.h"
#include "protocols/chip_setup.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace iso14443a;

// Rows follow the Command enum order; Anticollision, HLTA and Deselect take no entry fields.
constexpr std::array<CommandRow, kCommandCount> kCommands = {{
    {"Anticollision", 0},
    {"Select", kUidField},
    {"HLTA", 0},
    {"Deselect", 0},
    {"RATS", kFsdiField | kCidField},
    {"PPS", kDrField | kDsField},
}};

// 106 kbit/s both ways.
constexpr unsigned kIsoControl14443A = 0x09;

// Firmware commands: the UIDs of every card, the selection of one, and a request passed on.
constexpr std::string_view kAnticollisionPayload = "A001";
// Select is "A2" followed by the raw UID, check bytes included, exactly as Anticollision returned
// it.
constexpr std::string_view kSelectCommand = "A2";
constexpr std::string_view kRequestCommand = "18";

// The request bytes: HLTA, S(DESELECT), RATS (FSDI and CID follow), PPSS (CID follows) with
// PPS0 saying that PPS1 follows.
constexpr std::string_view kHltaRequest = "5000";
constexpr std::string_view kDeselectRequest = "C0";
constexpr std::string_view kRatsRequest = "E0";
// PPSS is "D" followed by the CID field, then PPS0 "11", then PPS1, which comes from Pps1.
constexpr std::string_view kPpsStart = "D";
constexpr std::string_view kPps0 = "11";

// The select answer of a card that speaks ISO 14443-4.
constexpr std::string_view kIso14443Part4Sak = "[20]";

// uids is filled only through SetUidTable14443A, never by a send.
struct State {
  Iso14443AParams params;
  std::vector<UidEntry> uids;
  int protocolState = kProtocolNotSet;
};

State& ModuleState() {
  static State state;
  return state;
}

// PPS1: the divisors asked for each way, DS (card to reader) above DR (reader to card).
std::string Pps1(PayloadBuilder& payload, const Iso14443AParams& params) {
  const unsigned ds = payload.Number(params.ds);
  const unsigned dr = payload.Number(params.dr);
  // Only the low two bits of each value count; for example DS 2 and DR 1 give (2<<2)|1 = 9, so
  // "09", and DS 5 acts like DS 1.
  return FormatText("0%X", ((ds & 3U) << 2) | (dr & 3U));
}

}  // namespace

Iso14443AParams& Params14443A() { return ModuleState().params; }

int ProtocolState14443A() { return ModuleState().protocolState; }

const std::array<CommandRow, kCommandCount>& iso14443a::CommandTable() { return kCommands; }

const std::vector<UidEntry>& UidTable14443A() { return ModuleState().uids; }

void SetUidTable14443A(std::vector<UidEntry> entries) { ModuleState().uids = std::move(entries); }

std::optional<std::string> Build14443APayload(int index, const Iso14443AParams& params,
                                              const std::vector<UidEntry>& uids) {
  switch (index) {
    case kAnticollision:
      return std::string(kAnticollisionPayload);
    case kSelect: {
      PayloadBuilder payload(kSelectCommand);
      // The first entry whose display form equals the parameter wins when the table holds the same
      // display form twice.
      const auto entry = std::ranges::find(uids, params.uid, &UidEntry::display);
      if (entry == uids.end()) {
        // Fail makes Finish give nothing, so a UID that is not in the table ends the send before
        // anything is sent.
        payload.Fail();
      } else {
        payload.Add(entry->raw);
      }
      return payload.Finish();
    }
    case kHlta:
      // HLTA and Deselect are fixed texts, "185000" and "18C0", so they never fail to build.
      return std::string(kRequestCommand) + std::string(kHltaRequest);
    case kDeselect:
      return std::string(kRequestCommand) + std::string(kDeselectRequest);
    case kRats: {
      PayloadBuilder payload(kRequestCommand);
      // RATS is "18E0" followed by the FSDI field and then the CID field, each checked under its
      // field name.
      payload.Add(kRatsRequest)
          .Field(-1, params.fsdi, kFsdiFieldName)
          .Field(-1, params.cid, kCidFieldName);
      return payload.Finish();
    }
    case kPps: {
      PayloadBuilder payload(kRequestCommand);
      payload.Add(kPpsStart).Field(-1, params.cid, kCidFieldName).Add(kPps0);
      // Pps1 runs after the CID and PPS0 have been added, which keeps PPS1 as the last byte of the
      // payload.
      payload.Add(Pps1(payload, params));
      return payload.Finish();
    }
    default:
      return std::nullopt;
  }
}

// The speed is fixed, so only halfPower comes from the parameters; the gate opens even when the
// write reports a failure.
int SetProtocol14443A() {
  State& state = ModuleState();
  state.protocolState = 1;
  return WriteProtocolSetUp(kIsoControl14443A, state.params.halfPower);
}

int Send14443ACommand(int index, std::string& reply) {
  const State& state = ModuleState();
  if (!PassProtocolGate(state.protocolState)) return 1;
  // The stored table is passed along, so Select finds only UIDs the page put in.
  const auto payload = Build14443APayload(index, state.params, state.uids);
  return payload && ExchangeCommand(*payload, reply) == 0 ? 0 : 1;
}

std::optional<CommandAdvance> CommandAdvance14443A(int command, std::size_t uidsFound,
                                                   std::string_view reply) {
  // These four commands need a selected card, so they go into the second set until a Select or
  // Anticollision path opens them.
  constexpr unsigned kAfterSelection = CommandBits({kHlta, kDeselect, kRats, kPps});
  switch (command) {
    case kAnticollision:
      // With no UIDs found there is no row, and the page keeps its current advance.
      if (uidsFound == 0) return std::nullopt;
      return CommandAdvance{CommandBits({kAnticollision, kSelect}), kAfterSelection, 0, 0, kSelect};
    case kSelect:
      // The reply has to contain "[20]" literally; any other select answer gives no row.
      if (reply.find(kIso14443Part4Sak) == std::string_view::npos) return std::nullopt;
      return CommandAdvance{CommandBits({kSelect, kHlta, kDeselect, kRats, kPps}),
                            CommandBits({kAnticollision}), kFsdiField | kCidField, 0, kRats};
    case kHlta:
    case kDeselect:
      return CommandAdvance{CommandBits({kAnticollision, kSelect}), kAfterSelection, 0, 0,
                            kAnticollision};
    case kRats:
      // After RATS, PPS is named last with the DR and DS fields; HLTA and RATS move to the second
      // set.
      return CommandAdvance{CommandBits({kAnticollision, kSelect, kDeselect, kPps}),
                            CommandBits({kHlta, kRats}), kDrField | kDsField,
                            kFsdiField | kCidField, kPps};
    case kPps:
      return CommandAdvance{CommandBits({kAnticollision, kSelect, kDeselect}),
                            CommandBits({kHlta, kRats, kPps}), 0, 0, kAnticollision};
    default:
      return std::nullopt;
  }
}

CommandAdvance ResetAdvance14443A() {
  // When the page is shown, Select and HLTA start in the second set, because no UID has been found
  // yet.
  return CommandAdvance{CommandBits({kAnticollision, kDeselect, kRats, kPps}),
                        CommandBits({kSelect, kHlta}), 0, 0, kAnticollision};
}

// The fresh State also empties the UID table, so Select fails until another Anticollision fills
// it.
void ResetIso14443AState() { ModuleState() = State{}; }

}  // namespace corvex
