/*
 * Checks how port names are parsed and mapped to device paths. A COM name yields a number, and an
 * absolute path counts as a port. The port directory can come from an option or from the
 * CORVEX_PORT_DIR environment variable, and when it is set COM names resolve inside it. Both the
 * directory and the variable are process-wide, so TearDown clears both after each test.
 */
#include "link/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace corvex {
namespace {

class PortNamesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("CORVEX_PORT_DIR");
    SetPortDirectory("");
  }
};

// A number is given only for upper-case "COM" followed by digits and nothing else. Lower case, a
// trailing letter and a sign all give nullopt.
TEST_F(PortNamesTest, OnlyComNamesHaveANumber) {
  const std::pair<std::string, std::optional<int>> cases[] = {{"COM0", 0},
                                                              {"COM3", 3},
                                                              {"COM12", 12},
                                                              {"COM", std::nullopt},
                                                              {"", std::nullopt},
                                                              {"COMX", std::nullopt},
                                                              {"COM3a", std::nullopt},
                                                              {"com3", std::nullopt},
                                                              {"COM-1", std::nullopt},
                                                              {"/dev/ttyS0", std::nullopt}};
  for (const auto& [name, number] : cases) EXPECT_EQ(PortNumber(name), number) << name;
}

// Any text starting with '/' counts as a port, even "/x". A relative path does not, and neither
// does bare "COM" without a number.
TEST_F(PortNamesTest, APortIsAComNameOrADevicePath) {
  const std::pair<std::string, bool> cases[] = {
      {"COM3", true}, {"COM12", true}, {"/dev/ttyUSB0", true},
      {"/x", true},   {"LPT1", false}, {"dev/ttyUSB0", false},
      {"", false},    {"COM", false}};
  for (const auto& [name, isPort] : cases) EXPECT_EQ(IsPortName(name), isPort) << name;
}

TEST_F(PortNamesTest, ADevicePathIsItsOwnDeviceWithOrWithoutADirectory) {
  // An absolute path is returned unchanged, whether or not a directory is set.
  EXPECT_EQ(PortDevicePath("/dev/ttyS0"), "/dev/ttyS0");
  SetPortDirectory("/tmp/boards");
  EXPECT_EQ(PortDevicePath("/dev/serial/by-id/usb-board-if00"), "/dev/serial/by-id/usb-board-if00");
}

TEST_F(PortNamesTest, PortDirectoryHoldsTheComEntries) {
  SetPortDirectory("/tmp/boards");
  // With a directory set, a COM name is joined onto it. A name that is no port maps to "".
  EXPECT_EQ(PortDevicePath("COM7"), "/tmp/boards/COM7");
  EXPECT_EQ(PortDevicePath("COM0"), "/tmp/boards/COM0");
  EXPECT_EQ(PortDevicePath("LPT1"), "");
}

TEST_F(PortNamesTest, WithoutADirectoryComNamesAreUsbSerialDevices) {
  SetPortDirectory("");
  // No machine running the tests has 99 USB adapters, so the ACM name is the answer.
  EXPECT_EQ(PortDevicePath("COM99"), "/dev/ttyACM99");
}

TEST_F(PortNamesTest, OptionWinsOverEnvironment) {
  setenv("CORVEX_PORT_DIR", "/from/environment", 1);
  // nullopt means "no option given", so the environment variable is read. An explicit value
  // replaces it, and with the variable gone nullopt yields "".
  ConfigurePortDirectory(std::nullopt);
  EXPECT_EQ(PortDirectory(), "/from/environment");
  ConfigurePortDirectory("/from/option");
  EXPECT_EQ(PortDirectory(), "/from/option");
  unsetenv("CORVEX_PORT_DIR");
  ConfigurePortDirectory(std::nullopt);
  EXPECT_EQ(PortDirectory(), "");
}

}  // namespace
}  // namespace corvex
