/*
 * Asks udev for every tty device, keeps those whose parent is real hardware, and reads each one's
 * node, its by-id link and, when it sits on USB, the USB descriptor strings. Every udev object is
 * held in a UdevPointer, so each early return releases what was taken. A failure to start, list or
 * scan becomes a message naming the step and the system error.
 */
#include "ports/serial_devices.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace corvex::cli {
namespace {

// A single deleter overloaded for the three udev types; UdevPointer<T> calls the matching unref
// through overload resolution.
struct UdevRelease {
  void operator()(udev* context) const { udev_unref(context); }
  void operator()(udev_enumerate* enumeration) const { udev_enumerate_unref(enumeration); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
};
template <typename T>
using UdevPointer = std::unique_ptr<T, UdevRelease>;

constexpr std::string_view kByIdFolder = "/dev/serial/by-id/";

std::string Text(const char* value) { return value == nullptr ? std::string() : value; }

// Returns the first devlink under /dev/serial/by-id/, or "" when udev made none there.
std::string ByIdLink(udev_device* device) {
  for (udev_list_entry* link = udev_device_get_devlinks_list_entry(device); link != nullptr;
       link = udev_list_entry_get_next(link)) {
    const std::string_view name = udev_list_entry_get_name(link);
    if (name.starts_with(kByIdFolder)) return std::string(name);
  }
  return "";
}

// A terminal device's hardware: nullptr for the virtual ones, and for the on-board UARTs, which
// are platform devices whether or not a chip stands behind them.
udev_device* Hardware(udev_device* device) {
  udev_device* parent = udev_device_get_parent(device);
  if (parent == nullptr) return nullptr;
  const std::string subsystem = Text(udev_device_get_subsystem(parent));
  return subsystem == "platform" ? nullptr : parent;
}

SerialDevice Describe(udev_device* device) {
  SerialDevice described;
  described.node = Text(udev_device_get_devnode(device));
  described.byId = ByIdLink(device);
  // Not owned: a parent lives as long as its child.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
  if (usb != nullptr) {
    described.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
    described.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
    described.manufacturer = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
    described.product = Text(udev_device_get_sysattr_value(usb, "product"));
    described.serialNumber = Text(udev_device_get_sysattr_value(usb, "serial"));
  }
  return described;
}

// The scan calls hand back a negative code, while the other callers pass errno as it stands. The
// sign is dropped so that strerror always gets a positive number.
std::string Failure(std::string_view step, int error) {
  return "udev: " + std::string(step) + ": " + std::strerror(error < 0 ? -error : error);
}

}  // namespace

std::variant<std::vector<SerialDevice>, std::string> ListSerialDevices() {
  // Declared first, so it is destroyed last, after the enumeration and every device made from it.
  const UdevPointer<udev> context(udev_new());
  if (!context) return Failure("cannot start", errno);
  const UdevPointer<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration) return Failure("cannot list devices", errno);
  if (const int error = udev_enumerate_add_match_subsystem(enumeration.get(), "tty"); error < 0) {
    return Failure("cannot list terminal devices", error);
  }
  if (const int error = udev_enumerate_scan_devices(enumeration.get()); error < 0) {
    return Failure("cannot list terminal devices", error);
  }
  std::vector<SerialDevice> devices;
  // Each entry's name is a sysfs path. The device made from it is released at the end of each
  // pass.
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration.get()); entry != nullptr;
       entry = udev_list_entry_get_next(entry)) {
    const UdevPointer<udev_device> device(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // Gone since the scan: unplugged meanwhile.
    if (!device || udev_device_get_devnode(device.get()) == nullptr) continue;
    // Skips the consoles, pseudo-terminals and platform UARTs, for which Hardware returns nullptr.
    if (Hardware(device.get()) == nullptr) continue;
    devices.push_back(Describe(device.get()));
  }
  return devices;
}

}  // namespace corvex::cli
