/*
 * Turns --speed and --active into an NfcMode at parse time, then writes that mode and the side of
 * the link into the shared NfcParams block before SetNfcProtocol runs. nfc-send calls SetUpNfcLink
 * only after ChoosePort.
 */
#include "commands/nfc_mode.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "protocols/nfc/requests.h"

namespace corvex::cli {
namespace {

constexpr std::array<std::string_view, 3> kSpeeds = {"106", "212", "424"};

}  // namespace

std::variant<NfcMode, UsageError> ReadNfcMode(const ParsedArguments& arguments) {
  NfcMode mode;
  if (const auto speed = arguments.Value(kNfcSpeedOption.name)) {
    const auto found = std::ranges::find(kSpeeds, *speed);
    if (found == kSpeeds.end()) {
      return UsageError{"'--speed' takes 106, 212 or 424, not '" + *speed + "'"};
    }
    // The position in kSpeeds is the bit-rate index: "212" gives 1. Without --speed it stays 0,
    // that is 106.
    mode.speed = static_cast<int>(found - kSpeeds.begin());
  }
  mode.active = arguments.Has(kNfcActiveOption.name);
  return mode;
}

int SetUpNfcLink(const NfcMode& mode, bool target) {
  NfcParameterBlock& params = NfcParams();
  params.target = target ? 1 : 0;
  params.passive = mode.active ? 0 : 1;
  params.speed = mode.speed;
  return SetNfcProtocol();
}

}  // namespace corvex::cli
