/*
 * Checks PortLink, which makes a symbolic link named after a COM port point at a terminal device
 * and takes it away again. Create fills the error text and gives an empty result when it refuses:
 * the path is something other than a link, its directory is missing, or a live board still serves
 * the link. The destructor and Remove take the link away, but Remove leaves it alone once it
 * points somewhere else.
 */
#include "port_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace corvex::board {
namespace {

namespace fs = std::filesystem;

class PortLinkTest : public ::testing::Test {
 protected:
  PortLinkTest() { fs::create_directories(dir_); }
  ~PortLinkTest() override { fs::remove_all(dir_); }

  // The directory name carries the process id, so test processes running at the same time each get
  // their own.
  const fs::path dir_ =
      fs::temp_directory_path() / ("corvex-board-link-" + std::to_string(getpid()));
  const fs::path link_ = dir_ / "COM3";
};

TEST_F(PortLinkTest, PointsAtTheTargetAndIsRemovedAtTheEnd) {
  {
    std::string error;
    auto link = PortLink::Create(link_, "/dev/pts/77", error);
    ASSERT_TRUE(link) << error;
    // The link points at exactly the target it was given.
    EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
  // Once the link is gone, nothing else is left behind in the directory either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(PortLinkTest, ReplacesALinkLeftBehind) {
  // A link with no board behind it, as an earlier run may leave, is taken over.
  fs::create_symlink("/dev/pts/1", link_);
  std::string error;
  auto link = PortLink::Create(link_, "/dev/pts/77", error);
  ASSERT_TRUE(link) << error;
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");
}

TEST_F(PortLinkTest, LeavesAnythingButALinkAlone) {
  std::ofstream(link_) << "not a port";
  std::string error;
  EXPECT_FALSE(PortLink::Create(link_, "/dev/pts/77", error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos);
  // Create refuses and leaves the regular file in place.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link_)));
}

TEST_F(PortLinkTest, MissingDirectoryIsAnError) {
  std::string error;
  EXPECT_FALSE(PortLink::Create(dir_ / "absent" / "COM3", "/dev/pts/77", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(PortLinkTest, ALinkALiveBoardServesIsNotTakenOverUntilThatBoardLetsGo) {
  std::string error;
  auto link = PortLink::Create(link_, "/dev/pts/77", error);
  ASSERT_TRUE(link) << error;
  // A second Create on a link this process still serves is refused, with a reason naming the
  // serving process id and its target.
  EXPECT_FALSE(PortLink::Create(link_, "/dev/pts/78", error));
  EXPECT_EQ(error, "COM3 is served by a live board (pid " + std::to_string(getpid()) +
                       " on /dev/pts/77); not taking its link over");
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/77");

  link->Remove();
  // Once the first board lets go, the same link may be made for a new target.
  auto successor = PortLink::Create(link_, "/dev/pts/78", error);
  ASSERT_TRUE(successor) << error;
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/78");
}

TEST_F(PortLinkTest, DoesNotRemoveALinkMadeToPointElsewhere) {
  std::string error;
  auto link = PortLink::Create(link_, "/dev/pts/77", error);
  ASSERT_TRUE(link) << error;
  fs::remove(link_);
  fs::create_symlink("/dev/pts/78", link_);
  // Remove leaves alone a link that now points at another device.
  link->Remove();
  EXPECT_EQ(fs::read_symlink(link_), "/dev/pts/78");
}

}  // namespace
}  // namespace corvex::board
