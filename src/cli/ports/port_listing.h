// What `corvex-cli ports` shows: where COM0 to COM12 lead, the serial devices present, and which
// COM names lead to each device; as text or as one JSON document.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ports/serial_devices.h"

namespace corvex::cli {

struct ComPortRow {
  std::string name;        // "COM3"
  std::string device;      // the device the name stands for: "/dev/ttyUSB3", "DIR/COM3"
  std::string linkTarget;  // what that device links to, as written; "" when it is no link
  std::string endsAt;      // the file at the end of its links; "" when there is none
  bool usable = false;     // this user may open it
  std::string state;       // "missing", "can be opened", or why it cannot be opened
};

struct PortListing {
  std::vector<ComPortRow> comPorts;
  std::vector<SerialDevice> devices;
};

// COM0 to COM12 as this machine resolves them; looks at the files, opens none.
std::vector<ComPortRow> ListComPorts();

// The COM names whose links end at `device`'s node.
std::vector<std::string> ComNamesOf(const SerialDevice& device,
                                    std::span<const ComPortRow> comPorts);

std::string PortListingText(const PortListing& listing);
std::string PortListingJson(const PortListing& listing);

}  // namespace corvex::cli
