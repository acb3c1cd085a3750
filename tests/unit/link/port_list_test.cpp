#include <gtest/gtest.h>

#include <string>

#include "link/link.h"
#include "link/port_search.h"
#include "recording_shell.h"

namespace corvex {
namespace {

struct PortListCase {
  std::string name;
  int selected;
  std::size_t items;
  bool listChanged;
};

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
  if (c.items > 10) {
    EXPECT_EQ(list.items.back(), c.name);
  }
  EXPECT_EQ(shell.portListChanges, c.listChanged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SetPortNameTest,
    ::testing::Values(PortListCase{"COM3", 2, 10, true}, PortListCase{"COM1", 0, 10, true},
                      PortListCase{"COM10", 9, 10, true},
                      // Beyond the list: appended and selected.
                      PortListCase{"COM12", 10, 11, true}, PortListCase{"COM0", 10, 11, true},
                      // No number: the name is taken, the list left alone.
                      PortListCase{"COMX", 0, 10, false}),
    [](const ::testing::TestParamInfo<PortListCase>& info) { return info.param.name; });

TEST(HiddenPortListTest, StartsWithCom1ToCom10AndTheFirstSelected) {
  ResetPortSearch();
  const PortList& list = HiddenPortList();
  ASSERT_EQ(list.items.size(), 10U);
  EXPECT_EQ(list.items.front(), "COM1");
  EXPECT_EQ(list.items.back(), "COM10");
  EXPECT_EQ(list.selected, 0);
}

}  // namespace
}  // namespace corvex
