// What the firmware remembers between commands and the tags in the field; every handler works
// on it.
#pragma once

#include <string>

#include "chip_registers.h"
#include "tag_field.h"

namespace corvex::board {

struct BoardState {
  ChipRegisters registers;
  std::string firmwareVersion;
  bool echo = false;
  bool chipEnabled = true;
  TagField field;
};

}  // namespace corvex::board
