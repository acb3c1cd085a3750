// The board's port keeps its "COMn" name; on this system a name resolves to a device file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kPortDirectoryVariable = "CORVEX_PORT_DIR";

// Where COMn names live: an option value wins, then the CORVEX_PORT_DIR environment variable;
// with neither (or an empty one) the system's USB serial devices are used.
void ConfigurePortDirectory(const std::optional<std::string>& optionValue);

// Sets the directory directly ("" = the system's devices).
void SetPortDirectory(std::string directory);
const std::string& PortDirectory();

// Back to the start state: the system's devices.
void ResetPortNames();

// The number n of a name "COMn", if it is one.
std::optional<int> PortNumber(std::string_view portName);

// A port is named "COMn" or by its device's path, which begins with "/".
bool IsPortName(std::string_view portName);
inline constexpr const char* kNotAPortMessage =
    "'%s' is not a port: give COMn or a device path beginning with /";

// DIR/COMn with a port directory; otherwise /dev/ttyUSBn, or /dev/ttyACMn when there is no
// /dev/ttyUSBn. A device path stands for itself. "" for anything else.
std::string PortDevicePath(std::string_view portName);

}  // namespace corvex
