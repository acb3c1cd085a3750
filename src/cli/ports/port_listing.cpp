/*
 * Builds the `ports` report in two passes. ListComPorts resolves each COM name to its device,
 * follows its links and asks whether it may be opened. The serial devices arrive separately in the
 * same PortListing, and ComNamesOf joins the two by comparing each row's resolved end with a
 * device's node. PortListingText and PortListingJson render the same listing: the text as aligned
 * columns followed by one paragraph per device, the JSON as one indented document whose objects
 * carry every key, null where a value is missing.
 */
#include "ports/port_listing.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "link/port_access.h"
#include "link/port_names.h"
#include "link/port_search.h"

namespace corvex::cli {
namespace {

// Pads with blanks up to `width` but never cuts, so a longer text comes back whole and only pushes
// the next column right.
std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// Separates the names with ", ": {"COM3", "COM5"} gives "COM3, COM5".
std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The string, or null when there is none, so that every object has the same keys.
nlohmann::ordered_json OrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

std::string DeviceHeading(const SerialDevice& device, const std::vector<std::string>& comNames) {
  return device.node + " (" + (comNames.empty() ? "no COM name" : JoinedNames(comNames)) + ")";
}

}  // namespace

// Every name from COM0 through kHighestCandidatePort gets a row, whether or not its file exists. A
// failed read_symlink (not a link) leaves linkTarget empty, and a failed canonical (no file, or a
// chain that ends nowhere) leaves endsAt empty.
std::vector<ComPortRow> ListComPorts() {
  std::vector<ComPortRow> rows;
  for (int number = 0; number <= kHighestCandidatePort; ++number) {
    ComPortRow row;
    row.name = "COM" + std::to_string(number);
    row.device = PortDevicePath(row.name);
    std::error_code failure;
    const auto target = std::filesystem::read_symlink(row.device, failure);
    if (!failure) row.linkTarget = target.string();
    const auto end = std::filesystem::canonical(row.device, failure);
    if (!failure) row.endsAt = end.string();
    const PortAccess access = CheckPortAccess(row.device);
    row.usable = access.usable;
    row.state = access.usable ? "can be opened" : access.reason;
    // Only a file that exists but refuses gets this prefix; a missing one shows the access check's
    // reason alone.
    if (access.exists && !access.usable) row.state.insert(0, "exists, cannot be opened: ");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> ComNamesOf(const SerialDevice& device,
                                    std::span<const ComPortRow> comPorts) {
  std::vector<std::string> names;
  for (const ComPortRow& row : comPorts) {
    // An unresolved row has an empty endsAt, and skipping it keeps it from matching a device whose
    // node is empty too.
    if (!row.endsAt.empty() && row.endsAt == device.node) names.push_back(row.name);
  }
  return names;
}

std::string PortListingText(const PortListing& listing) {
  std::vector<std::string> leadsTo;
  std::size_t width = 0;
  // The first pass measures the widest device column so that every state lines up. With
  // "/dev/ttyUSB3" (12 characters) as the widest, each state starts 7 + 14 = 21 columns in.
  for (const ComPortRow& row : listing.comPorts) {
    leadsTo.push_back(row.linkTarget.empty() ? row.device : row.device + " -> " + row.linkTarget);
    width = std::max(width, leadsTo.back().size());
  }
  std::string text;
  for (std::size_t index = 0; index < listing.comPorts.size(); ++index) {
    const ComPortRow& row = listing.comPorts[index];
    text += Padded(row.name, 7) + Padded(leadsTo[index], width + 2) + row.state + '\n';
  }

  if (listing.devices.empty()) return text + "\nNo serial devices on this machine.\n";
  text += "\nSerial devices on this machine:\n";
  for (const SerialDevice& device : listing.devices) {
    text += DeviceHeading(device, ComNamesOf(device, listing.comPorts)) + '\n';
    const auto field = [&text](std::string_view label, const std::string& value) {
      if (!value.empty()) text += "  " + Padded(std::string(label), 14) + value + '\n';
    };
    field("by-id", device.byId);
    // USB id appears only for a device on USB, as vendor:product, such as 0403:6001.
    if (!device.vendorId.empty()) field("USB id", device.vendorId + ':' + device.productId);
    field("manufacturer", device.manufacturer);
    field("product", device.product);
    field("serial", device.serialNumber);
  }
  return text;
}

std::string PortListingJson(const PortListing& listing) {
  nlohmann::ordered_json ports = nlohmann::ordered_json::array();
  for (const ComPortRow& row : listing.comPorts) {
    ports.push_back({{"name", row.name},
                     {"device", row.device},
                     {"link", OrNull(row.linkTarget)},
                     {"ends_at", OrNull(row.endsAt)},
                     {"usable", row.usable},
                     {"state", row.state}});
  }
  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  for (const SerialDevice& device : listing.devices) {
    devices.push_back({{"node", device.node},
                       {"by_id", OrNull(device.byId)},
                       {"vendor_id", OrNull(device.vendorId)},
                       {"product_id", OrNull(device.productId)},
                       {"manufacturer", OrNull(device.manufacturer)},
                       {"product", OrNull(device.product)},
                       {"serial", OrNull(device.serialNumber)},
                       {"com", ComNamesOf(device, listing.comPorts)}});
  }
  // Indented by two and ended with a newline, so the listing prints as one readable document
  // rather than one line.
  return nlohmann::ordered_json{{"ports", std::move(ports)}, {"devices", std::move(devices)}}.dump(
             2) +
         '\n';
}

}  // namespace corvex::cli
