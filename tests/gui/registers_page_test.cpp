// The Registers page against corvex-board, whose chip keeps the registers written to it: the
// reads on entering the page and after the status panel's switches, Write, Set Defaults and the
// field check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <sstream>
#include <string>
#include <vector>

#include "app/corvexdlg.h"
#include "link/link.h"
#include "main_window_fixture.h"
#include "pages/tabregisters.h"
#include "registers/registers.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Index of the Registers tab in the host's tab order, the sixth of the eight tabs.
constexpr int kRegistersTab = 5;
// The three payloads, in order, that a full read of the register table sends. Tests compare whole
// payload sequences against repeats of this list.
const std::vector<std::string> kTableReads = {"131700", "130C17", "130818"};

// first is taken by value, so it can be extended and returned without touching the caller's
// vector. Nested calls build longer expected sequences.
std::vector<std::string> Concat(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A board at its power-on values and the main window, on the Registers page.
class RegistersPageTest : public testing::MainWindowFixture {
 protected:
  // The board is started before the window opens, so it is there when the window starts up. The
  // tab click is what triggers the first table read.
  void OpenOnRegistersPage() {
    StartBoard(3);
    OpenMainWindow();
    ClickTab(kRegistersTab);
  }

  // The returned page is the one at kRegistersTab, looked up anew on each call.
  [[nodiscard]] gui::Dialog& Page() const { return PageAt(kRegistersTab); }
};

// No board is started here: the layout checks need no exchange.
TEST_F(RegistersPageTest, EveryRegisterHasItsFieldInItsGroupWithTheIdHidden) {
  OpenMainWindow();
  const gui::Dialog& page = Page();
  for (const RegisterField& field : kRegisterMap) {
    const int id = gui::RegisterEditId(field.address);
    const auto* edit = page.ControlAs<QLineEdit>(id);
    ASSERT_NE(edit, nullptr) << field.label;
    const auto* group = qobject_cast<QGroupBox*>(edit->parentWidget());
    ASSERT_NE(group, nullptr) << field.label;
    EXPECT_EQ(group->title().toStdString(), field.group) << field.label;
    EXPECT_EQ(edit->maxLength(), field.maxChars) << field.label;
    EXPECT_EQ(page.IsControlEnabled(id), field.writable) << field.label;
    // Every field is shown except the one at kChipIdAddress.
    EXPECT_EQ(page.IsControlShown(id), field.address != kChipIdAddress) << field.label;
  }
  EXPECT_FALSE(page.IsControlShown(gui::kChipIdLabelId));
  EXPECT_EQ(page.ItemText(gui::kChipIdLabelId), "ID");
  // The edit id for register address 0x10 is 0.
  EXPECT_EQ(gui::RegisterEditId(0x10), 0);
  EXPECT_EQ(page.ItemText(gui::kReadRegistersId), "Read");
  EXPECT_EQ(page.ItemText(gui::kWriteRegistersId), "Write");
  EXPECT_EQ(page.ItemText(gui::kSetRegisterDefaultsId), "Set Defaults");
  // Nothing is read before the page is first shown.
  EXPECT_EQ(page.ItemText(gui::kRegulatorControlId), "");
}

TEST_F(RegistersPageTest, EnteringThePageReadsEveryRegister) {
  OpenOnRegistersPage();
  // Entering the page sends exactly one table read after the start-up search.
  EXPECT_EQ(PayloadsAfterSearch(), kTableReads);
  const gui::Dialog& page = Page();
  EXPECT_EQ(page.ItemText(gui::kChipStatusControlId), "01");
  EXPECT_EQ(page.ItemText(gui::kTxTimerHighId), "C2");
  EXPECT_EQ(page.ItemText(gui::kRegulatorControlId), "87");
  EXPECT_EQ(page.ItemText(gui::kOscillatorStatusId), "3E");
  EXPECT_EQ(page.ItemText(gui::kRssiLevelId), "0.0.0");
  EXPECT_EQ(page.ItemText(gui::kTxLengthByte2Id), "00");
  // The hidden chip-id field stays empty after the entry read.
  EXPECT_EQ(page.ItemText(gui::kChipIdId), "");
  const auto pane = PaneLog();
  EXPECT_THAT(pane, Contains("--> 010A0003041317000000"));
  EXPECT_THAT(pane, Contains("--> 010A000304130C170000"));
  EXPECT_THAT(pane, Contains("--> 010A0003041308180000"));
  EXPECT_THAT(pane, Contains("top update"));
  // No message box is shown during the read.
  EXPECT_THAT(boxes.shown, IsEmpty());
}

// typed is what goes into the field. payload is the single write it must cause. readBack is what
// the field shows after the following Read.
struct EditCase {
  const char* name;
  int id;
  std::string typed;
  std::string payload;
  std::string readBack;
};

// gtest uses this to print a case by its name alone in failure messages.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class RegisterEditTest : public RegistersPageTest,
                         public ::testing::WithParamInterface<EditCase> {};

TEST_P(RegisterEditTest, WriteSendsExactlyTheChangedRegisterAsTyped) {
  const EditCase& c = GetParam();
  OpenOnRegistersPage();
  gui::Dialog& page = Page();
  page.SetItemText(c.id, c.typed);
  Click(page, gui::kWriteRegistersId);
  Click(page, gui::kReadRegistersId);
  // The expected order is: the table read on entering the page, a second table read made by Write
  // before it sends anything, the one write, then the read from the Read click.
  EXPECT_EQ(PayloadsAfterSearch(),
            Concat(Concat(Concat(kTableReads, kTableReads), {c.payload}), kTableReads));
  EXPECT_EQ(page.ItemText(c.id), c.readBack);
  EXPECT_THAT(boxes.shown, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, RegisterEditTest,
    ::testing::Values(EditCase{"RegulatorControl", gui::kRegulatorControlId, "07", "100B07", "07"},
                      // The chip holds C2: a different spelling is a change, sent as typed.
                      EditCase{"LowerCaseSpelling", gui::kTxTimerHighId, "c2", "1004c2", "C2"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST_F(RegistersPageTest, MoreThanFifteenChangesGoOutAsTwoCommands) {
  OpenOnRegistersPage();
  gui::Dialog& page = Page();
  for (const RegisterField& field : kRegisterMap) {
    if (field.writable) page.SetItemText(gui::RegisterEditId(field.address), "5A");
  }
  Click(page, gui::kWriteRegistersId);
  const std::vector<std::string> writes = {
      "10005A015A025A035A045A055A065A075A085A095A0A5A0B5A145A165A185A", "10195A1A5A1B5A1D5A1E5A"};
  // As with a single edit, Write reads the table once before sending.
  EXPECT_EQ(PayloadsAfterSearch(), Concat(Concat(kTableReads, kTableReads), writes));

  // The chip took all twenty.
  Click(page, gui::kReadRegistersId);
  for (const RegisterField& field : kRegisterMap) {
    if (field.writable) {
      EXPECT_EQ(page.ItemText(gui::RegisterEditId(field.address)), "5A") << field.label;
    }
  }
}

// The page reads the chip before writing. Since the chip is at its defaults, nothing is sent, and
// the edited RSSI field is put back to "0.0.0".
TEST_F(RegistersPageTest, SetDefaultsOnAChipAtItsDefaultsWritesNothing) {
  OpenOnRegistersPage();
  gui::Dialog& page = Page();
  page.SetItemText(gui::kRssiLevelId, "1.7.7");
  Click(page, gui::kSetRegisterDefaultsId);
  // The second table read comes from Set Defaults. No write payload follows it.
  EXPECT_EQ(PayloadsAfterSearch(), Concat(kTableReads, kTableReads));
  EXPECT_EQ(FileLog().back(), "No register changed; skipping write");
  EXPECT_EQ(page.ItemText(gui::kRssiLevelId), "0.0.0");
  EXPECT_EQ(page.ItemText(gui::kChipIdId), "00");
}

TEST_F(RegistersPageTest, AnEmptyFieldStopsTheWriteWithAMessageAndSendsNothing) {
  OpenOnRegistersPage();
  gui::Dialog& page = Page();
  page.SetItemText(gui::kRegulatorControlId, "");
  // An empty field fails the check before Write's own table read, so only the read from entering
  // the page appears.
  Click(page, gui::kWriteRegistersId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Invalid value '' in Regulator Control"));
  EXPECT_EQ(PayloadsAfterSearch(), kTableReads);
}

// One row per value of register 00: the text to write there and the two boxes' expected checked
// states.
struct SwitchCase {
  const char* chipStatusControl;
  int agcOn;
  int mainChannelAm;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.chipStatusControl; }

class RegisterSwitchTest : public RegistersPageTest,
                           public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RegisterSwitchTest, ReadSetsTheStatusPanelFromRegisterZero) {
  const SwitchCase& c = GetParam();
  OpenOnRegistersPage();
  gui::Dialog& page = Page();
  // Register 00 is written through the link directly, not through the page.
  ASSERT_EQ(SendCommand(std::string("1000") + c.chipStatusControl, kFramedMode), 0);
  std::string reply;
  // The board's answer to that write is read here, before the page sends its own reads.
  ReadReply(reply);
  Click(page, gui::kReadRegistersId);
  EXPECT_EQ(page.ItemText(gui::kChipStatusControlId), c.chipStatusControl);
  EXPECT_EQ(Window().IsChecked(gui::kAgcOnId), c.agcOn);
  EXPECT_EQ(Window().IsChecked(gui::kMainChannelAmId), c.mainChannelAm);
}

INSTANTIATE_TEST_SUITE_P(Values, RegisterSwitchTest,
                         ::testing::Values(SwitchCase{"0C", 1, 0}, SwitchCase{"21", 0, 1}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                           // Turns the value into a test name, such as "Register00Is0C".
                           return std::string("Register00Is") + info.param.chipStatusControl;
                         });

TEST_F(RegistersPageTest, TogglingAgcRereadsTheRegistersOnlyWhileThePageIsShown) {
  StartBoard(3);
  OpenMainWindow();
  // Off the Registers page, toggling AGC sends only its setting and no table read.
  ClickMain(gui::kAgcOnId);
  EXPECT_THAT(PayloadsAfterSearch(), ElementsAre("F0FF"));

  ClickTab(kRegistersTab);
  // Entering the page shows "05" in register 00 here. Switching AGC off then leads to "01", along
  // with a fresh table read after the "F000" setting.
  EXPECT_EQ(Page().ItemText(gui::kChipStatusControlId), "05");
  ClickMain(gui::kAgcOnId);
  EXPECT_EQ(PayloadsAfterSearch(),
            Concat(Concat(Concat({"F0FF"}, kTableReads), {"F000"}), kTableReads));
  EXPECT_EQ(Page().ItemText(gui::kChipStatusControlId), "01");
  EXPECT_EQ(Window().IsChecked(gui::kAgcOnId), 0);
  // No read in this sequence may run out of time.
  EXPECT_THAT(PaneLog(), Not(Contains("*** Read TIMEOUT ***")));
}

}  // namespace
}  // namespace corvex
