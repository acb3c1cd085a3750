// What every protocol module does alike around its commands: the chip set up for the protocol
// (which opens the protocol gate), and the gate checked before anything is sent.
#pragma once

namespace corvex {

// The chip's ISO control register (01) := 21 first, then its chip status control register
// (00) := 21 (full power) or 31 (half power) together with ISO control := `isoControl`; the
// replies are read and not judged. Clears ProtocolChangedFlag, then runs ResetSpecialFunctions.
// Returns 1 when that failed, else 0. The caller records its own protocol state.
int SetChipProtocol(int halfPower, unsigned isoControl);

// Whether a module whose protocol state is `protocolState` may send now; a refusal is logged as
// kSetProtocolMessage (a page shows it in a box before it gets here).
bool SendAllowed(int protocolState);

}  // namespace corvex
