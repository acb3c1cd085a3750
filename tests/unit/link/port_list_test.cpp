/*
 * Checks that SetPortName stores the name and mirrors it in a hidden list that starts as COM1 to
 * COM10 with the first entry selected. It also checks that the recording shell sees exactly one
 * port-list change per call. Link state and port-search state are both reset in the fixture's
 * constructor and destructor, so every parameter starts from the default list.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "link/link.h"
#include "link/port_search.h"
#include "recording_shell.h"

namespace corvex {
namespace {

// One parameter: the name to set, the index expected to be selected, and the expected list length.
struct PortListCase {
  std::string name;
  int selected;
  std::size_t items;
};

// Makes gtest print only the name when it shows a failing parameter.
void PrintTo(const PortListCase& c, std::ostream* out) { *out << c.name; }

class SetPortNameTest : public ::testing::TestWithParam<PortListCase> {
 protected:
  SetPortNameTest() {
    ResetLink();
    ResetPortSearch();
  }
  ~SetPortNameTest() override {
    ResetLink();
    ResetPortSearch();
  }
  testing::RecordingShell shell;
};

TEST_P(SetPortNameTest, SetsThePortAndMirrorsItInTheHiddenList) {
  const PortListCase& c = GetParam();
  SetPortName(c.name);
  EXPECT_EQ(PortName(), c.name);
  const PortList& list = HiddenPortList();
  EXPECT_EQ(list.selected, c.selected);
  ASSERT_EQ(list.items.size(), c.items);
  // Only a name that had to be appended (11 items) is checked as the last entry.
  if (c.items > 10) {
    EXPECT_EQ(list.items.back(), c.name);
  }
  // The window shows the port in use, whether or not the list changed.
  EXPECT_EQ(shell.portListChanges, 1);
}

// A COM number from 1 to 10 selects index number minus one, so COM3 selects 2. COM12 and COM0 fall
// outside that range, so they are appended at index 10.
INSTANTIATE_TEST_SUITE_P(Names, SetPortNameTest,
                         ::testing::Values(PortListCase{"COM3", 2, 10}, PortListCase{"COM1", 0, 10},
                                           PortListCase{"COM10", 9, 10},
                                           // Beyond the list: appended and selected.
                                           PortListCase{"COM12", 10, 11},
                                           PortListCase{"COM0", 10, 11},
                                           // No number: the name is taken, the list left alone.
                                           PortListCase{"COMX", 0, 10},
                                           PortListCase{"/dev/ttyS0", 0, 10}),
                         [](const ::testing::TestParamInfo<PortListCase>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "/dev/ttyS0" becomes "_dev_ttyS0".
                           std::string name;
                           for (const char c : info.param.name)
                             name += std::isalnum(c) != 0 ? c : '_';
                           return name;
                         });

TEST(HiddenPortListTest, StartsWithCom1ToCom10AndTheFirstSelected) {
  // ResetPortSearch alone is enough to bring back the default list.
  ResetPortSearch();
  const PortList& list = HiddenPortList();
  ASSERT_EQ(list.items.size(), 10U);
  EXPECT_EQ(list.items.front(), "COM1");
  EXPECT_EQ(list.items.back(), "COM10");
  EXPECT_EQ(list.selected, 0);
}

}  // namespace
}  // namespace corvex
