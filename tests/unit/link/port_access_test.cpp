/*
 * Checks how a port name is described to the user, how an open error becomes a reason the user can
 * act on, and how access to a port is judged without opening it. The fixture points the global
 * port directory at a fresh temporary directory, so COM names resolve inside it. The destructor
 * sets the directory back to empty, so later tests start with no directory. The last test swaps
 * entries of the shared POSIX call table for fakes and puts the saved table back right after the
 * call under test.
 */
#include "link/port_access.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "far_end.h"
#include "link/port_names.h"
#include "link/posix_calls.h"
#include "temp_dir.h"

namespace corvex {
namespace {

class PortAccessTest : public ::testing::Test {
 protected:
  // The directory setting is global, so the destructor must clear it again; otherwise tests run
  // later would still resolve COM names into a directory that has been deleted.
  PortAccessTest() { SetPortDirectory(dir.Path().string()); }
  ~PortAccessTest() override { SetPortDirectory(""); }

  [[nodiscard]] std::string InDir(const std::string& name) const {
    return (dir.Path() / name).string();
  }

  testing::TempDir dir;
};

TEST_F(PortAccessTest, APortIsDescribedByItsDeviceAndWhereALinkLeads) {
  // The link target need not exist. A COM name shows its path in the directory in parentheses,
  // plus the link target when the entry is a link. A path given directly is shown bare, with "->
  // target" only when it is a link.
  std::filesystem::create_symlink("/dev/pts/77", dir.Path() / "COM3");
  const std::pair<std::string, std::string> cases[] = {
      {"COM3", "COM3 (" + InDir("COM3") + " -> /dev/pts/77)"},
      {"COM4", "COM4 (" + InDir("COM4") + ")"},
      {"/dev/ttyS1", "/dev/ttyS1"},
      {InDir("COM3"), InDir("COM3") + " -> /dev/pts/77"},
  };
  for (const auto& [name, described] : cases) EXPECT_EQ(DescribePort(name), described);
}

TEST_F(PortAccessTest, OpenFailuresAreToldInWordsAUserCanActOn) {
  // ENOENT, ENXIO and ENODEV all become "missing", and IsMissingDevice is true for exactly those.
  // Codes without a phrase of their own, such as EIO, fall back to the system's text for the code.
  const std::pair<int, std::string> cases[] = {
      {ENOENT, "missing"},         {ENXIO, "missing"},
      {ENODEV, "missing"},         {EBUSY, "busy: held by another program"},
      {EIO, "Input/output error"},
  };
  for (const auto& [error, reason] : cases) {
    EXPECT_EQ(OpenFailureReason("/dev/ttyUSB0", error), reason) << error;
    EXPECT_EQ(IsMissingDevice(error), reason == "missing") << error;
  }
}

TEST_F(PortAccessTest, PermissionDeniedNamesTheDevicesGroupToJoin) {
  const group* dialout = getgrnam("dialout");
  const std::string device = InDir("ttyUSB0");
  std::ofstream(device).put('x');
  if (dialout == nullptr || chown(device.c_str(), getuid(), dialout->gr_gid) != 0) {
    GTEST_SKIP() << "needs a group 'dialout' and the right to give it a file";
  }
  // The advice to join the group is only expected when the process is not already in it.
  if (getegid() == dialout->gr_gid) GTEST_SKIP() << "the test runs in group 'dialout'";
  EXPECT_EQ(OpenFailureReason(device, EACCES),
            "permission denied; the device belongs to group 'dialout': add yourself to it "
            "(sudo adduser $USER dialout) and log in again");
}

TEST_F(PortAccessTest, AccessIsCheckedWithoutOpeningTheDevice) {
  testing::FarEnd far;
  // A regular file exists, but it is reported as "not a serial device".
  std::ofstream(InDir("plain")).put('x');
  EXPECT_TRUE(CheckPortAccess(far.DevicePath()).usable);
  const PortAccess missing = CheckPortAccess(InDir("COM4"));
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.reason, "missing");
  const PortAccess plain = CheckPortAccess(InDir("plain"));
  EXPECT_TRUE(plain.exists);
  EXPECT_FALSE(plain.usable);
  EXPECT_EQ(plain.reason, "not a serial device");

  // The whole table is saved first. The fake open fails the test if it is ever called, and the
  // fake faccessat refuses with EACCES. The saved table is restored before the expectations run,
  // so the fakes cannot reach later tests.
  const detail::PosixCalls saved = detail::Posix();
  detail::Posix().open = [](const char*, int) -> int {
    ADD_FAILURE() << "the device was opened";
    return -1;
  };
  detail::Posix().faccessat = [](int, const char*, int, int) {
    errno = EACCES;
    return -1;
  };
  const PortAccess refused = CheckPortAccess(far.DevicePath());
  detail::Posix() = saved;
  EXPECT_TRUE(refused.exists);
  EXPECT_FALSE(refused.usable);
  EXPECT_TRUE(refused.reason.starts_with("permission denied; ")) << refused.reason;
}

}  // namespace
}  // namespace corvex
