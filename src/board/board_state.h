// What the firmware remembers between commands; every handler works on it.
#pragma once

#include <string>

#include "chip_registers.h"

namespace corvex::board {

struct BoardState {
  ChipRegisters registers;
  std::string firmwareVersion;
  bool echo = false;
  bool chipEnabled = true;
};

}  // namespace corvex::board
