// The status panel against corvex-board: status reading, the chip switches and the enable gate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/corvexdlg.h"
#include "chip/special_functions.h"
#include "link/link.h"
#include "main_window_fixture.h"
#include "pages/tabtest.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The fixture's board is started with register presets written to a scenario file.
class StatusPanelTest : public testing::MainWindowFixture {
 protected:
  // A board whose registers start with the given values (address and value, hexadecimal).
  void StartBoardWithRegisters(const std::vector<std::pair<std::string, std::string>>& presets) {
    // Builds the body of a JSON object. For {{"0C", "A5"}, {"1C", "6B"}} the file reads
    // {"registers": {"0C": "A5", "1C": "6B"}}. An empty list gives {"registers": {}}.
    std::string registers;
    for (const auto& [address, value] : presets) {
      // The separator goes only between entries, never before the first.
      if (!registers.empty()) registers += ", ";
      registers += "\"" + address + "\": \"" + value + "\"";
    }
    std::ofstream(dir.Path() / "scenario.json") << R"({"registers": {)" << registers << "}}";
    StartBoard(3, {"--scenario", (dir.Path() / "scenario.json").string()});
  }

  // ids can be any range of ints. The result keeps their order.
  [[nodiscard]] std::vector<std::string> BoxTexts(const auto& ids) const {
    std::vector<std::string> texts;
    for (const int id : ids) texts.push_back(Window().ItemText(id));
    return texts;
  }
};

TEST_F(StatusPanelTest, UpdateShowsEveryIrqBitAndTheFifoLevel) {
  StartBoardWithRegisters({{"0C", "A5"}, {"1C", "6B"}});
  OpenMainWindow();
  ClickMain(gui::kUpdateId);
  // 0C preset to A5, binary 10100101, shows in the eight IRQ boxes most significant bit first.
  EXPECT_THAT(BoxTexts(gui::kIrqBoxIds), ElementsAre("1", "0", "1", "0", "0", "1", "0", "1"));
  EXPECT_THAT(BoxTexts(gui::kFifoBoxIds), ElementsAre("1", "1", "b"));
  // Update sends exactly these two payloads after the search.
  EXPECT_THAT(PayloadsAfterSearch(), ElementsAre("120C", "121C"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(StatusPanelTest, ResetFifoEmptiesTheFifoSeenByTheNextUpdate) {
  StartBoardWithRegisters({{"1C", "6B"}});
  OpenMainWindow();
  ClickMain(gui::kResetFifoId);
  ClickMain(gui::kUpdateId);
  EXPECT_THAT(BoxTexts(gui::kFifoBoxIds), ElementsAre("0", "0", "0"));
  // The FIFO reset is sent first; the update's two reads come after it.
  EXPECT_THAT(PayloadsAfterSearch(), ElementsAre("150F", "120C", "121C"));
}

// The boxes start with AGC clear and Main Channel AM checked. So the first AGC click sends F0FF
// and the first main-channel click sends F100; the next two clicks reverse them.
TEST_F(StatusPanelTest, SwitchesSendTheirSettingAsTheBoxesChange) {
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kAgcOnId);
  ClickMain(gui::kMainChannelAmId);
  ClickMain(gui::kAgcOnId);
  ClickMain(gui::kMainChannelAmId);
  EXPECT_THAT(PayloadsAfterSearch(), ElementsAre("F0FF", "F100", "F000", "F1FF"));
  EXPECT_THAT(PaneLog(), Not(::testing::Contains(kReadTimeoutMessage)));
}

// After the first click clears the chip-enabled flag, three actions are each refused with a box:
// an update, a switch, and a Test-page command.
TEST_F(StatusPanelTest, DisabledChipRefusesEveryCommandOfEveryPageUntilEnabledAgain) {
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kEnableChipId);
  EXPECT_EQ(ChipEnabledFlag(), 0);

  ClickMain(gui::kUpdateId);
  ClickMain(gui::kAgcOnId);
  gui::Dialog& testPage = PageAt(7);
  ClickTab(7);
  Click(testPage, gui::kGetFirmwareVersionId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Enable MXD5230", "Enable MXD5230", "Enable MXD5230"));

  ClickMain(gui::kEnableChipId);
  ClickMain(gui::kUpdateId);
  // Only the two enable clicks and the final update reach the board. The refused actions send
  // nothing.
  EXPECT_THAT(PayloadsAfterSearch(), ElementsAre("03FF", "0300", "120C", "121C"));
  // Three boxes in all: the update after re-enabling raises none.
  EXPECT_EQ(boxes.shown.size(), 3U);
}

struct RegisterCase {
  const char* value;
  int agcOn;
  int mainChannelAm;
};

class SpecialFunctionsFromRegisterTest : public testing::MainWindowFixture,
                                         public ::testing::WithParamInterface<RegisterCase> {};

// In every row, AGC is checked when bit 0x04 of the value is set, and Main Channel AM is checked
// when bit 0x08 is clear. ShowDefaultSpecialFunctions then restores AGC clear and Main Channel AM
// checked.
TEST_P(SpecialFunctionsFromRegisterTest, BoxesFollowTheChipStatusControlRegister) {
  OpenMainWindow();
  ShowSpecialFunctionsFromRegister(GetParam().value);
  EXPECT_EQ(Window().IsChecked(gui::kAgcOnId), GetParam().agcOn);
  EXPECT_EQ(Window().IsChecked(gui::kMainChannelAmId), GetParam().mainChannelAm);
  ShowDefaultSpecialFunctions();
  EXPECT_EQ(Window().IsChecked(gui::kAgcOnId), 0);
  EXPECT_EQ(Window().IsChecked(gui::kMainChannelAmId), 1);
}

INSTANTIATE_TEST_SUITE_P(Values, SpecialFunctionsFromRegisterTest,
                         ::testing::Values(RegisterCase{"21", 0, 1}, RegisterCase{"0C", 1, 0},
                                           RegisterCase{"2d", 1, 0}, RegisterCase{"08", 0, 0},
                                           RegisterCase{"04", 1, 1},
                                           // not hexadecimal: the start state stays
                                           RegisterCase{"zz", 0, 1}));

}  // namespace
}  // namespace corvex
