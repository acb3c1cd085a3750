/*
 * Keeps one port directory in module state and turns COMn names or absolute paths into device
 * paths. An option value beats the environment variable, and an empty directory means the system's
 * devices.
 */
#include "link/port_names.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace corvex {
namespace {

struct PortNamesState {
  std::string portDirectory;  // empty: the system's devices
};

PortNamesState portNames;

}  // namespace

void ConfigurePortDirectory(const std::optional<std::string>& optionValue) {
  if (optionValue) {
    SetPortDirectory(*optionValue);
    return;
  }
  const char* fromEnvironment = std::getenv(std::string(kPortDirectoryVariable).c_str());
  SetPortDirectory(fromEnvironment != nullptr ? fromEnvironment : "");
}

void SetPortDirectory(std::string directory) { portNames.portDirectory = std::move(directory); }

const std::string& PortDirectory() { return portNames.portDirectory; }

void ResetPortNames() { portNames = PortNamesState{}; }

std::optional<int> PortNumber(std::string_view portName) {
  constexpr std::string_view kPrefix = "COM";
  if (!portName.starts_with(kPrefix) || portName.size() == kPrefix.size()) return std::nullopt;
  const std::string_view digits = portName.substr(kPrefix.size());
  int number = 0;
  // from_chars accepts a leading '-' but not '+', so "COM-1" is caught by the sign check below.
  // "COM03" reads as 3, and "COM3x" fails because the digits must reach the end.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 0) {
    return std::nullopt;
  }
  return number;
}

bool IsPortName(std::string_view portName) {
  return portName.starts_with('/') || PortNumber(portName).has_value();
}

std::string PortDevicePath(std::string_view portName) {
  if (portName.starts_with('/')) return std::string(portName);
  const auto number = PortNumber(portName);
  if (!number) return "";
  if (!portNames.portDirectory.empty()) {
    // The name itself is kept, not its number: directory "/tmp/p" and "COM3" give "/tmp/p/COM3".
    return (std::filesystem::path(portNames.portDirectory) / std::string(portName)).string();
  }
  std::string usb = "/dev/ttyUSB" + std::to_string(*number);
  std::error_code ignored;
  // A failed existence check counts as absent, falling through to the ttyACM device.
  if (std::filesystem::exists(usb, ignored)) return usb;
  return "/dev/ttyACM" + std::to_string(*number);
}

}  // namespace corvex
