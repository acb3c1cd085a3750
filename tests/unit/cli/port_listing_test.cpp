/*
 * Checks how the CLI's port listing is built and shown. ComNamesOf joins a serial device to every
 * COM row whose links finally end at that device's node, and PortListingText and PortListingJson
 * render one PortListing of rows and devices. ListComPorts reads real links under a port directory
 * set by SetPortDirectory, and ListSerialDevices asks udev for the machine's devices. Most tests
 * share the Fixture listing, so its four rows and two devices fix the expected text and JSON. The
 * link test changes the port directory, a program-wide setting, and sets it back to an empty
 * string before checking anything.
 */
#include "ports/port_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/port_names.h"
#include "ports/serial_devices.h"
#include "temp_dir.h"

namespace corvex::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a row field by field, moving the by-value strings into place; endsAt is where the chain
// of links finally leads, which can differ from the first step kept in linkTarget, and an empty
// string means not known.
ComPortRow Row(std::string name, std::string device, std::string linkTarget, std::string endsAt,
               bool usable, std::string state) {
  ComPortRow row;
  row.name = std::move(name);
  row.device = std::move(device);
  row.linkTarget = std::move(linkTarget);
  row.endsAt = std::move(endsAt);
  row.usable = usable;
  row.state = std::move(state);
  return row;
}

// Two COM names lead to the board's bridge (one through its by-id link), none to the on-board
// UART; a dangling link ends nowhere.
PortListing Fixture() {
  PortListing listing;
  listing.comPorts = {
      Row("COM2", "/ports/COM2", "/dev/ttyUSB0", "/dev/ttyUSB0", true, "can be opened"),
      Row("COM3", "/ports/COM3", "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0",
          "/dev/ttyUSB0", true, "can be opened"),
      Row("COM4", "/ports/COM4", "/ports/gone", "", false, "missing"),
      Row("COM12", "/ports/COM12", "", "", false, "missing"),
  };
  // The bridge's byId is exactly COM3's linkTarget, and its node is where both COM2 and COM3 end,
  // so the join has one direct link and one indirect link to match.
  SerialDevice bridge;
  bridge.node = "/dev/ttyUSB0";
  bridge.byId = "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0";
  bridge.vendorId = "0403";
  bridge.productId = "6001";
  bridge.manufacturer = "FTDI";
  bridge.product = "FT232R USB UART";
  bridge.serialNumber = "A9X1";
  // The UART carries only a node and every other field stays empty, which the text shows as a bare
  // header and the JSON as nulls.
  SerialDevice uart;
  uart.node = "/dev/ttyS0";
  listing.devices = {bridge, uart};
  return listing;
}

TEST(PortListingTest, JoinsEachDeviceToTheComNamesWhoseLinksEndThere) {
  const PortListing listing = Fixture();
  // Matching goes by endsAt, not by linkTarget: COM3 reaches the bridge only through its by-id
  // link, while COM4's dangling link and COM12's empty one match nothing, so the UART gets no
  // names.
  EXPECT_THAT(ComNamesOf(listing.devices[0], listing.comPorts), ElementsAre("COM2", "COM3"));
  EXPECT_THAT(ComNamesOf(listing.devices[1], listing.comPorts), IsEmpty());
}

TEST(PortListingTest, TextShowsTheComNamesThenEachDeviceWithWhatItSaysOfItself) {
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0";
  const std::string column(byId.size() + 17, ' ');  // "/ports/COM3 -> " and two blanks
  const auto row = [&column](std::string name, const std::string& device, std::string_view state) {
    // Pads the name to a 7-column field, so "COM12" gets two blanks; the resize only touches the
    // local copy because name is taken by value.
    name.resize(7, ' ');
    // The padding is the column width minus the device text, so every state starts two blanks
    // after the longest device text, COM3's; a device text longer than the column would make
    // substr throw.
    return name + device + column.substr(device.size()) + std::string(state) + '\n';
  };
  // Rows come first in fixture order, then a blank line and the device section: each node with its
  // COM names in parentheses, then one indented line per known detail, with vendor and product
  // joined as the USB id; the UART knows nothing more and gets only its header.
  EXPECT_EQ(PortListingText(Fixture()),
            row("COM2", "/ports/COM2 -> /dev/ttyUSB0", "can be opened") +
                row("COM3", "/ports/COM3 -> " + byId, "can be opened") +
                row("COM4", "/ports/COM4 -> /ports/gone", "missing") +
                row("COM12", "/ports/COM12", "missing") +
                "\n"
                "Serial devices on this machine:\n"
                "/dev/ttyUSB0 (COM2, COM3)\n"
                "  by-id         " +
                byId +
                "\n"
                "  USB id        0403:6001\n"
                "  manufacturer  FTDI\n"
                "  product       FT232R USB UART\n"
                "  serial        A9X1\n"
                "/dev/ttyS0 (no COM name)\n");
}

TEST(PortListingTest, TextSaysSoWhenThereIsNoSerialDevice) {
  PortListing listing = Fixture();
  listing.devices.clear();
  // With no devices the rows are still printed, and after the blank line one sentence takes the
  // place of the device heading.
  EXPECT_THAT(PortListingText(listing),
              ::testing::EndsWith("\n\nNo serial devices on this machine.\n"));
}

TEST(PortListingTest, JsonHoldsTheSameAsOneDocumentWithNullForWhatIsNotKnown) {
  // Both parts come in one JSON object: the rows under "ports" in fixture order and the devices
  // under "devices", each device carrying its joined COM names.
  const auto document = nlohmann::json::parse(PortListingJson(Fixture()));
  ASSERT_EQ(document["ports"].size(), 4U);
  EXPECT_EQ(document["ports"][1], nlohmann::json::parse(R"({"name": "COM3", "device": "/ports/COM3",
              "link": "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0",
              "ends_at": "/dev/ttyUSB0", "usable": true, "state": "can be opened"})"));
  // COM12's empty link and end become null rather than empty strings, while its usable flag and
  // state are still given.
  EXPECT_EQ(document["ports"][3],
            nlohmann::json::parse(R"({"name": "COM12", "device": "/ports/COM12", "link": null,
              "ends_at": null, "usable": false, "state": "missing"})"));
  // Each empty field of a device becomes null, but the UART's COM names stay an empty array rather
  // than null.
  EXPECT_EQ(document["devices"], nlohmann::json::parse(R"([
              {"node": "/dev/ttyUSB0",
               "by_id": "/dev/serial/by-id/usb-FTDI_FT232R_A9X1-if00-port0",
               "vendor_id": "0403", "product_id": "6001", "manufacturer": "FTDI",
               "product": "FT232R USB UART", "serial": "A9X1", "com": ["COM2", "COM3"]},
              {"node": "/dev/ttyS0", "by_id": null, "vendor_id": null, "product_id": null,
               "manufacturer": null, "product": null, "serial": null, "com": []}])"));
}

// The links a udev rule makes: COM3 -> by-id name -> device node, each step relative.
TEST(PortListingTest, AComNameLeadsToTheDeviceAtTheEndOfItsLinks) {
  testing::TempDir dir;
  const auto base = dir.Path();
  std::filesystem::create_directories(base / "dev" / "serial" / "by-id");
  // The device node is a plain file, so it exists but cannot be opened as a serial device.
  std::ofstream(base / "dev" / "ttyUSB7") << "";
  // The target is resolved against the link's own directory, dev/serial/by-id, so ../../ttyUSB7
  // names dev/ttyUSB7.
  std::filesystem::create_symlink("../../ttyUSB7", base / "dev/serial/by-id/usb-bridge");
  // COM3 points at the by-id link by an absolute path, which makes a chain of two links.
  std::filesystem::create_symlink(base / "dev/serial/by-id/usb-bridge", base / "COM3");
  SetPortDirectory(base.string());
  const std::vector<ComPortRow> rows = ListComPorts();
  // The program-wide directory is set back before the assertions, so a failing ASSERT cannot leave
  // later tests reading the temporary directory.
  SetPortDirectory("");

  // The listing has a row for each of 13 COM names whether or not a file exists, and rows[3] is
  // COM3's.
  ASSERT_EQ(rows.size(), 13U);
  // linkTarget keeps only the first step of the chain, the by-id path, not the node it ends at.
  EXPECT_EQ(rows[3].linkTarget, (base / "dev/serial/by-id/usb-bridge").string());
  EXPECT_EQ(rows[3].state, "exists, cannot be opened: not a serial device");
  SerialDevice device;
  // canonical also resolves any links in the temporary directory's own path, so the match expects
  // endsAt to hold the fully resolved path of the node.
  device.node = std::filesystem::canonical(base / "dev" / "ttyUSB7").string();
  EXPECT_THAT(ComNamesOf(device, rows), ElementsAre("COM3"));
  // The first name has no file in the directory, so its chain ends nowhere and endsAt stays empty.
  EXPECT_EQ(rows[0].endsAt, "");
}

// No machine that runs the tests need have a serial device; udev's listing still works.
TEST(PortListingTest, UdevListsTheSerialDevicesWithoutError) {
  const auto devices = ListSerialDevices();
  // ListSerialDevices returns either the device list or an error string, and on failure the string
  // is printed to say why.
  ASSERT_TRUE(std::holds_alternative<std::vector<SerialDevice>>(devices))
      << std::get<std::string>(devices);
  for (const SerialDevice& device : std::get<std::vector<SerialDevice>>(devices)) {
    // On a machine without serial devices the loop does not run; otherwise each node must lie
    // under /dev/ and carry both USB ids or neither.
    EXPECT_TRUE(device.node.starts_with("/dev/")) << device.node;
    EXPECT_EQ(device.vendorId.empty(), device.productId.empty()) << device.node;
  }
}

}  // namespace
}  // namespace corvex::cli
