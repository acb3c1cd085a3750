/*
 * Sets the chip up for a protocol and checks the protocol gate before a send.
 */
#include "protocols/protocol_setup.h"

#include <string>

#include "chip/special_functions.h"
#include "link/link.h"
#include "log/log.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {

int SetChipProtocol(int halfPower, unsigned isoControl) {
  // The flag drops before any exchange, so the gate opens even if the exchanges fail.
  SetProtocolChangedFlag(0);
  std::string reply;
  // ISO control first leaves whatever protocol the chip was set for.
  ExchangeCommand("100121", reply);
  // With halfPower 1 and isoControl 0x02 this gives "1000310102"; %2.2X pads the value to two
  // upper-case hex digits.
  ExchangeCommand(FormatText("1000%s01%2.2X", halfPower != 0 ? "31" : "21", isoControl), reply);
  // Only ResetSpecialFunctions decides the result; the replies are overwritten and never read.
  return ResetSpecialFunctions() != 0 ? 1 : 0;
}

bool SendAllowed(int protocolState) {
  if (ProtocolGateOpen(protocolState)) return true;
  LogMessage(kSetProtocolMessage);
  return false;
}

}  // namespace corvex
