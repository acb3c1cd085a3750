// Program-wide state that decides whether a protocol module may send: every tab switch raises
// ProtocolChangedFlag, every Set Protocol lowers it, and expert mode lets commands through
// regardless.
#pragma once

#include <string_view>

namespace corvex {

int ProtocolChangedFlag();
void SetProtocolChangedFlag(int changed);

// A copy of the Test page's "Expert - keep settings when switching protocols" box.
int ExpertModeFlag();
void SetExpertModeFlag(int expert);

// The refusal of every protocol module whose commands the gate holds back.
inline constexpr std::string_view kSetProtocolMessage = "Please, set Protocol";

// A module's protocol state before its first Set Protocol.
inline constexpr int kProtocolNotSet = -1;

// Whether a module may send: its protocol state is kProtocolNotSet until its first Set Protocol,
// and a tab switch since then closes the gate again; expert mode keeps it open regardless.
bool ProtocolGateOpen(int protocolState);

// ProtocolGateOpen for a command about to go out: a closed gate is logged (kSetProtocolMessage).
bool PassProtocolGate(int protocolState);

// Set while the chip is set up for NFC peer-to-peer; entering an ISO page sets it up again.
int NfcProtocolActiveFlag();
void SetNfcProtocolActiveFlag(int active);

// Back to the start state: protocol changed, expert mode off, NFC not active.
void ResetProtocolGate();

}  // namespace corvex
