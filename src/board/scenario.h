// The board a scenario file describes: the firmware version, register presets and the tags in
// the field, as one JSON object. Every key of the object is optional:
//
//   {
//     "version": "V1.0",                        firmware version text (default "V1.0")
//     "registers": {"0C": "A5", "1C": "6B"},    register address: preset and power-on value
//     "tags": [ {"type": "15693", ...}, ... ]   the field, one object per tag (default none)
//     "digitest": {"signals": [...], ...}       the digital test board behind the board
//                                               (responders/digitest/scenario.h; default none)
//   }
//
// Hexadecimal values are texts of exactly two digits per byte, either case. Each tag type is
// described beside its parser (responders/<type>/scenario.h): "15693", "14443A", "14443B",
// "felica", "brisa" and "epc". A field may hold tags of every type at once; each answers only its
// own protocol.
//
// Anything else (an unknown key, a value of the wrong kind, a repeated identity) stops the start
// with the file and the place in it named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "responders/digitest/digital_circuit.h"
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
  [[nodiscard]] const DigitalCircuit& Circuit() const { return circuit_; }

 private:
  std::vector<std::pair<std::uint8_t, std::uint8_t>> registerPresets_;
  std::string firmwareVersion_{kDefaultFirmwareVersion};
  TagField field_;
  DigitalCircuit circuit_;
};

}  // namespace corvex::board
