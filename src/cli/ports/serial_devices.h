// The serial devices present on this machine, as udev knows them: the one place that asks it.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace corvex::cli {

struct SerialDevice {
  std::string node;          // "/dev/ttyUSB0"
  std::string byId;          // "/dev/serial/by-id/usb-..."; "" when udev made no such link
  std::string vendorId;      // the USB vendor id, "0403"; "" for a device not on USB
  std::string productId;     // the USB product id, "6001"
  std::string manufacturer;  // as the USB device names itself; "" when it does not
  std::string product;
  std::string serialNumber;
};

// Every terminal device with hardware behind it, in udev's order: not the consoles, nor the
// pseudo-terminals, nor the on-board UARTs that most machines announce without having them.
// Opens no device. Otherwise why udev could not list them.
std::variant<std::vector<SerialDevice>, std::string> ListSerialDevices();

}  // namespace corvex::cli
