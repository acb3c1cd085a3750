#include "protocols/chip_setup.h"

#include <string>
#include <string_view>

#include "chip/chip_set_up.h"
#include "chip/special_functions.h"
#include "link/link.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// Register 01 (ISO control) := 21, before anything else: no protocol listens meanwhile.
constexpr std::string_view kIsoControlNeutralPayload = "100121";
// Register 00 (chip status control) := 21 or 31, then register 01 := the protocol's value.
constexpr std::string_view kFullPowerPayload = "100021";
constexpr std::string_view kHalfPowerPayload = "100031";
constexpr std::string_view kIsoControlRegister = "01";

}  // namespace

int WriteProtocolSetUp(unsigned isoControl, int halfPower) {
  NoteChipSetUpChanged();
  SetProtocolChangedFlag(0);
  std::string reply;
  // A write that never reached the board set nothing up: the set-up is refused there, rather
  // than counted as done, and the writes after it do not repeat the failure (a box each).
  if (ExchangeCommand(kIsoControlNeutralPayload, reply) != 0) return 1;
  const std::string_view power = halfPower != 0 ? kHalfPowerPayload : kFullPowerPayload;
  if (ExchangeCommand(
          std::string(power) + std::string(kIsoControlRegister) + FormatText("%2.2X", isoControl),
          reply) != 0) {
    return 1;
  }
  return ResetSpecialFunctions() != 0 ? 1 : 0;
}

}  // namespace corvex
