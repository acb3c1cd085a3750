/*
 * The gate's three flags live in one function-local static, so every module reads and writes the
 * same state, and the open or closed decision is derived from them.
 */
#include "protocols/protocol_gate.h"

#include "log/log.h"

namespace corvex {
namespace {

struct GateState {
  // Starts raised, so the gate stays closed until a first Set Protocol lowers it.
  int protocolChanged = 1;
  int expertMode = 0;
  int nfcProtocolActive = 0;
};

GateState& State() {
  static GateState state;
  return state;
}

}  // namespace

int ProtocolChangedFlag() { return State().protocolChanged; }
void SetProtocolChangedFlag(int changed) { State().protocolChanged = changed; }

int ExpertModeFlag() { return State().expertMode; }
void SetExpertModeFlag(int expert) { State().expertMode = expert; }

bool ProtocolGateOpen(int protocolState) {
  // For example, with expert mode off, a state of 0 and protocolChanged 1 (a tab switch since)
  // close the gate, and kProtocolNotSet keeps it closed even once protocolChanged is 0.
  return State().expertMode != 0 ||
         (protocolState != kProtocolNotSet && State().protocolChanged == 0);
}

bool PassProtocolGate(int protocolState) {
  if (ProtocolGateOpen(protocolState)) return true;
  LogFailure(kSetProtocolMessage);
  return false;
}

int NfcProtocolActiveFlag() { return State().nfcProtocolActive; }
void SetNfcProtocolActiveFlag(int active) { State().nfcProtocolActive = active; }

// A fresh GateState brings back its defaults, including the raised protocolChanged.
void ResetProtocolGate() { State() = GateState{}; }

}  // namespace corvex
