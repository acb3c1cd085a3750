// What the firmware remembers between commands and the tags in the field; every handler works
// on it.
#pragma once

#include <string>

#include "chip_registers.h"
#include "responders/digitest/digital_circuit.h"
#include "responders/nfc/peer.h"
#include "tag_field.h"

namespace corvex::board {

class NfcField;

struct BoardState {
  ChipRegisters registers;
  std::string firmwareVersion;
  bool echo = false;
  bool chipEnabled = true;
  TagField field;
  DigitalCircuit circuit;        // the digital test board; absent unless the scenario has one
  bool digitestListDue = false;  // "CC" answered "test ready:"; the signal list comes next
  NfcPeer nfc;
  NfcField* nfcField = nullptr;  // shared with the other boards of the process
};

}  // namespace corvex::board
