// Board settings read from a scenario file at start: one setting per line, "#" starts a
// comment line, blank lines are skipped.
//
//   register XX YY   preset register XX (hex) to YY (hex), also as its power-on value
//   version TEXT     the firmware version text (the rest of the line)
//
// An unknown or malformed line stops the start, with the file and line named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex::board {

class Scenario {
 public:
  static constexpr std::string_view kDefaultFirmwareVersion = "V1.0";

  // Reads the file; 0 when done, 1 when it failed with the reason in `error`.
  int Load(const std::filesystem::path& file, std::string& error);

  // Applies one line; 0 when done, 1 when it is not a valid setting (reason in `error`,
  // without the position).
  int ParseLine(std::string_view line, std::string& error);

  [[nodiscard]] const std::vector<std::pair<std::uint8_t, std::uint8_t>>& RegisterPresets() const {
    return registerPresets_;
  }
  [[nodiscard]] const std::string& FirmwareVersion() const { return firmwareVersion_; }

 private:
  int ParseRegister(std::string_view arguments, std::string& error);
  int ParseVersion(std::string_view arguments, std::string& error);

  std::vector<std::pair<std::uint8_t, std::uint8_t>> registerPresets_;
  std::string firmwareVersion_{kDefaultFirmwareVersion};
};

}  // namespace corvex::board
