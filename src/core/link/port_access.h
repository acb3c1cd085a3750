// Why a port's device can or cannot be opened, in words a user can act on.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// The device a port name stands for: "/dev/ttyUSB3", or "DIR/COM3 -> /dev/pts/4" for a link.
std::string DescribeDevice(std::string_view portName);

// The port and its device: "COM3 (/dev/ttyUSB3)"; a device path names itself.
std::string DescribePort(std::string_view portName);

struct PortAccess {
  bool exists = false;
  bool usable = false;  // this user may open it for reading and writing
  std::string reason;   // why not, when it is not usable
};

// Looks at the device without opening it, so nothing reaches the line (an open alone can reset
// some boards).
PortAccess CheckPortAccess(const std::string& devicePath);

// Whether an open that failed with `error` found no device at all.
bool IsMissingDevice(int error);

// Why opening the device failed with the errno value `error`: "missing", "busy: held by another
// program", "permission denied" with what to do about it, or the system's own words.
std::string OpenFailureReason(const std::string& devicePath, int error);

}  // namespace corvex
