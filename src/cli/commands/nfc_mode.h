// What nfc-send and nfc-target share: the options that choose the link's bit rate and mode, read
// into NfcParams' fields.
#pragma once

#include <array>
#include <variant>

#include "arguments.h"

namespace corvex::cli {

inline constexpr OptionSpec kNfcSpeedOption = {
    .name = "--speed",
    .valueName = "106|212|424",
    .description = "the bit rate in kbit/s: 106 (default), 212 or 424"};
inline constexpr OptionSpec kNfcActiveOption = {
    .name = "--active",
    .valueName = "",
    .description = "active communication mode (default: passive)"};

struct NfcMode {
  int speed = 0;  // NfcParams' bit rate index
  bool active = false;
};

std::variant<NfcMode, UsageError> ReadNfcMode(const ParsedArguments& arguments);

// Sets NfcParams up for this side of the link; returns SetNfcProtocol's result.
int SetUpNfcLink(const NfcMode& mode, bool target);

}  // namespace corvex::cli
