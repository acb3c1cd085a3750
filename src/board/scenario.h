// The board a scenario file describes: the firmware version, register presets and the tags in
// the field, as one JSON object. Every key of the object is optional:
//
//   {
//     "version": "V1.0",                        firmware version text (default "V1.0")
//     "registers": {"0C": "A5", "1C": "6B"},    register address: preset and power-on value
//     "tags": [ {"type": "15693", ...}, ... ]   the field, one object per tag (default none)
//   }
//
// Hexadecimal values are texts of exactly two digits per byte, either case. An ISO 15693 tag:
//
//   {"type": "15693", "uid": "E007000012345678", "dsfid": "00", "afi": "00",
//    "block_size": 4, "blocks": ["11223344", ...], "locked": [0, 3], "rssi": "5B"}
//
// "uid" (16 digits) and each block are written most significant byte first, as a host shows
// them; "block_size" (1 to 32 bytes) and the block numbers in "locked" are JSON numbers;
// every key but "locked" and "rssi" is required. Other tag types join by their own "type", each
// read beside its responder: "brisa" (responders/brisa_scenario.h) and "epc"
// (responders/epc_scenario.h).
//
// Anything else (an unknown key, a value of the wrong kind, a repeated UID) stops the start
// with the file and the place in it named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tag_field.h"

namespace corvex::board {

class Scenario {
 public:
  static constexpr std::string_view kDefaultFirmwareVersion = "V1.0";

  // The board without a scenario file: a few ISO 15693 tags (examples/scenarios/default.json).
  [[nodiscard]] static Scenario Default();

  // Reads the file; 0 when done, 1 when it failed with the reason in `error`.
  int Load(const std::filesystem::path& file, std::string& error);

  // Takes the settings from JSON text; 0 when done, 1 when it is not a valid scenario (reason
  // in `error`, without the file), the scenario unchanged.
  int Parse(std::string_view text, std::string& error);

  [[nodiscard]] const std::vector<std::pair<std::uint8_t, std::uint8_t>>& RegisterPresets() const {
    return registerPresets_;
  }
  [[nodiscard]] const std::string& FirmwareVersion() const { return firmwareVersion_; }
  [[nodiscard]] const TagField& Field() const { return field_; }

 private:
  std::vector<std::pair<std::uint8_t, std::uint8_t>> registerPresets_;
  std::string firmwareVersion_{kDefaultFirmwareVersion};
  TagField field_;
};

}  // namespace corvex::board
