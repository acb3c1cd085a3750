// The "15693" page: which fields each command opens, the captions Inventory gives the flags, the
// custom commands, the protocol gate after a tab switch (against corvex-board), and what the
// page shows of the board's answers (against a scripted board side).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "link/link.h"
#include "main_window_fixture.h"
#include "pages/tab15693.h"
#include "protocols/iso15693/requests.h"
#include "scripted_link.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using gui::CTab15693;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Gives the position of the 15693 page among the main window's tabs.
int Iso15693Tab() { return gui::PageIndex(gui::PageKind::k15693); }

// These are the fields a command can open; EnabledFields reports which of them are enabled.
constexpr std::array kFieldIds = {gui::kUidId,  gui::kFirstBlockId, gui::kNumberOfBlocksId,
                                  gui::kDataId, gui::kDsfidId,      gui::kAfiId};

class Page15693Test : public testing::MainWindowFixture {
 protected:
  [[nodiscard]] gui::Dialog& Page() const { return PageAt(Iso15693Tab()); }

  // The index is a position in the command table; at throws for one outside kCommandRadioIds.
  void ClickCommand(int index) { Click(Page(), gui::kCommandRadioIds.at(index)); }

  [[nodiscard]] std::set<int> EnabledFields() const {
    std::set<int> enabled;
    for (const int id : kFieldIds) {
      if (Page().IsControlEnabled(id)) enabled.insert(id);
    }
    return enabled;
  }

  // The payloads of the frames the program wrote, as its log shows them.
  [[nodiscard]] std::vector<std::string> SentPayloads() const {
    std::vector<std::string> payloads;
    // A written line of 18 + n characters gives the n characters after its 14th: 4 for "--> ", 2
    // for 01, 4 for the length and 4 for 0304, with the last 4, 0000, dropped.
    for (const std::string& line : FileLog()) {
      // "--> 01" + length + "0304" + payload + "0000"
      if (line.starts_with("--> ")) payloads.push_back(line.substr(14, line.size() - 18));
    }
    return payloads;
  }
};

TEST_F(Page15693Test, StartsOnInventoryWithEveryFieldClosedAndTheCustomCommandsHidden) {
  OpenMainWindow();
  // The page is the 15693 page, with Inventory chosen.
  EXPECT_EQ(Page().ResourceId(), gui::k15693PageResource);
  EXPECT_EQ(Page().RadioIndex(gui::kInventoryId), kInventory15693);
  EXPECT_EQ(Page().ItemText(1038), "Stay Quiet");
  EXPECT_EQ(Page().ItemText(1046), "Get System Info");
  EXPECT_EQ(Page().ItemText(1047), "Get Mult.Blk.Sec Status");
  // Data coding offers two codings, with 1 out of 4 chosen, and full power is checked.
  EXPECT_EQ(Page().ItemText(gui::kDataCodingId), "1 out of 4");
  EXPECT_EQ(Page().ComboCount(gui::kDataCodingId), 2);
  EXPECT_EQ(Page().ComboItemText(gui::kDataCodingId, 1), "1 out of 256");
  EXPECT_EQ(Page().IsChecked(gui::kFullPowerId), 1);
  // The flags carry Inventory's names from the start.
  EXPECT_EQ(Page().ItemText(gui::kSelectFlagId), "AFI is present");
  EXPECT_EQ(Page().ItemText(gui::kAddressedFlagId), "One slot");
  // No field is open, the UID count is disabled, and both custom commands' radios are hidden.
  EXPECT_THAT(EnabledFields(), IsEmpty());
  EXPECT_FALSE(Page().IsControlEnabled(gui::kUidCountId));
  EXPECT_FALSE(Page().IsControlShown(gui::kWriteTwoBlocksId));
  EXPECT_FALSE(Page().IsControlShown(gui::kLockTwoBlocksId));
  // The inventory list has four columns under these headers.
  auto* list = Page().ControlAs<QTreeWidget>(gui::kInventoryListId);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 4);
  EXPECT_EQ(list->headerItem()->text(0), "#");
  EXPECT_EQ(list->headerItem()->text(1), "UID");
  EXPECT_EQ(list->headerItem()->text(2), "M");
  EXPECT_EQ(list->headerItem()->text(3), "A");
}

TEST_F(Page15693Test, EachCommandOpensTheFieldsItSends) {
  // These are the fields each command opens, by command index; a command with no entry would make
  // opened.at throw.
  const std::vector<std::set<int>> opened = {
      {},
      {gui::kUidId, gui::kFirstBlockId},
      {gui::kUidId, gui::kFirstBlockId, gui::kDataId},
      {gui::kUidId, gui::kFirstBlockId},
      {gui::kUidId, gui::kFirstBlockId, gui::kNumberOfBlocksId},
      {gui::kUidId, gui::kFirstBlockId, gui::kNumberOfBlocksId, gui::kDataId},
      {gui::kUidId},
      {gui::kUidId},
      {gui::kUidId},
      {gui::kUidId, gui::kAfiId},
      {gui::kUidId},
      {gui::kUidId, gui::kDsfidId},
      {gui::kUidId},
      {gui::kUidId},
      {gui::kUidId, gui::kFirstBlockId, gui::kNumberOfBlocksId},
      {gui::kUidId, gui::kFirstBlockId, gui::kDataId},
      {gui::kUidId, gui::kFirstBlockId},
  };
  OpenMainWindow();
  // Custom commands are shown so that their radios can be clicked as well.
  Click(Page(), gui::kCustomCommandsId);
  // The loop runs from the last command down to Inventory at index 0.
  for (int index = kCommandCount15693 - 1; index >= 0; --index) {
    SCOPED_TRACE(CommandTable15693().at(index).name);
    // From the widest command, so that each must also close what it does not use.
    ClickCommand(kWriteMultipleBlocks15693);
    ClickCommand(index);
    // Each command's set must match exactly, so a field that Write Multiple Blocks opened must be
    // closed again when the command does not use it.
    EXPECT_EQ(EnabledFields(), opened.at(index));
  }
}

TEST_F(Page15693Test, InventoryOpensTheAfiExactlyWhileAfiIsPresentIsChecked) {
  OpenMainWindow();
  ClickCommand(kInventory15693);
  // Checking AFI is present under Inventory opens the AFI field alone, and unchecking it closes
  // the field.
  Click(Page(), gui::kSelectFlagId);
  EXPECT_EQ(EnabledFields(), std::set<int>{gui::kAfiId});
  Click(Page(), gui::kSelectFlagId);
  EXPECT_THAT(EnabledFields(), IsEmpty());
  // Checked before choosing Inventory, the box opens the field with the command.
  ClickCommand(kReadSingleBlock15693);
  Click(Page(), gui::kSelectFlagId);
  // Read Single Block ignores the box and opens only UID and First Block.
  EXPECT_EQ(EnabledFields(), (std::set<int>{gui::kUidId, gui::kFirstBlockId}));
  ClickCommand(kInventory15693);
  EXPECT_EQ(EnabledFields(), std::set<int>{gui::kAfiId});
}

TEST_F(Page15693Test, InventoryGivesTheFlagsTheirOtherCaptions) {
  OpenMainWindow();
  ClickCommand(kInventory15693);
  EXPECT_EQ(Page().ItemText(gui::kSelectFlagId), "AFI is present");
  EXPECT_EQ(Page().ItemText(gui::kAddressedFlagId), "One slot");
  // Any command other than Inventory gives the flags back the captions Select and Addressed.
  ClickCommand(kGetSystemInfo15693);
  EXPECT_EQ(Page().ItemText(gui::kSelectFlagId), "Select");
  EXPECT_EQ(Page().ItemText(gui::kAddressedFlagId), "Addressed");
}

TEST_F(Page15693Test, CustomCommandsShowAndHideAndAHiddenChoiceStaysChosen) {
  OpenMainWindow();
  Click(Page(), gui::kCustomCommandsId);
  EXPECT_TRUE(Page().IsControlShown(gui::kWriteTwoBlocksId));
  EXPECT_TRUE(Page().IsControlShown(gui::kLockTwoBlocksId));
  EXPECT_EQ(Page().ItemText(gui::kWriteTwoBlocksId), "Write Two Blocks");
  EXPECT_EQ(Page().ItemText(gui::kLockTwoBlocksId), "Lock Two Blocks");
  // Lock Two Blocks is chosen while its radio is visible.
  ClickCommand(kLockTwoBlocks15693);
  Click(Page(), gui::kCustomCommandsId);
  EXPECT_FALSE(Page().IsControlShown(gui::kWriteTwoBlocksId));
  EXPECT_FALSE(Page().IsControlShown(gui::kLockTwoBlocksId));
  // Hiding the radio does not change the choice, so the group's index is still Lock Two Blocks.
  EXPECT_EQ(Page().RadioIndex(gui::kInventoryId), kLockTwoBlocks15693);
}

TEST_F(Page15693Test, ReturnInAnEditableComboKeepsItsListAsItWas) {
  OpenMainWindow();
  ClickCommand(kReadSingleBlock15693);
  // The Data coding combo and the UID combo are both editable.
  for (const int id : {gui::kDataCodingId, gui::kUidId}) {
    SCOPED_TRACE(id);
    auto* combo = Page().ControlAs<QComboBox>(id);
    ASSERT_NE(combo, nullptr);
    const int items = combo->count();
    // Text typed and confirmed with Return replaces the shown text but adds no item to the list.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), "E0070000");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), items);
    EXPECT_EQ(Page().ItemText(id), "E0070000");
  }
}

TEST_F(Page15693Test, ExecuteNeedsSetProtocolAgainAfterATabSwitch) {
  StartBoard(3);
  OpenMainWindow();
  ClickCommand(kStayQuiet15693);
  // Without Set Protocol, Execute raises a box and sends nothing, so the only payload is the FF
  // written before it.
  Click(Page(), gui::kExecuteId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(SentPayloads(), ElementsAre("FF"));

  // Half power makes Set Protocol's second payload 1000310100 instead of full power's 1000210100,
  // and Stay Quiet then sends 180002.
  Click(Page(), gui::kHalfPowerId);
  Click(Page(), gui::kSetProtocolId);
  Click(Page(), gui::kExecuteId);
  EXPECT_THAT(SentPayloads(), ElementsAre("FF", "100121", "1000310100", "F000", "F1FF", "180002"));
  // This is still only the earlier box, because the set-up and Stay Quiet raise none.
  EXPECT_EQ(boxes.shown.size(), 1U);

  // The test switches to tab 1 and then back to the 15693 page.
  ClickTab(1);
  ClickTab(Iso15693Tab());
  Click(Page(), gui::kExecuteId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol", "Please, set Protocol"));
  // The refused Execute sends nothing more, so the count stays at six.
  EXPECT_EQ(SentPayloads().size(), 6U);
}

TEST_F(Page15693Test, SetProtocolWantsOneOfTheCodingsAndExecuteACommand) {
  StartBoard(3);
  OpenMainWindow();
  // 1 out of 16 is not among the combo's two codings, so Set Protocol is refused with a box
  // captioned corvex and sends nothing.
  Page().SetItemText(gui::kDataCodingId, "1 out of 16");
  Click(Page(), gui::kSetProtocolId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, select Protocol"));
  EXPECT_EQ(boxes.shown.front().caption, "corvex");
  EXPECT_EQ(SentPayloads().size(), 1U);

  Page().SetItemText(gui::kDataCodingId, "1 out of 256");
  Click(Page(), gui::kSetProtocolId);
  // With 1 out of 256, the second payload ends in 01 where 1 out of 4 gives 00.
  EXPECT_THAT(SentPayloads(), Contains("1000210101"));
  // An index of -1 leaves no command chosen.
  Page().SetRadioIndex(gui::kInventoryId, -1);
  Click(Page(), gui::kExecuteId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, select Protocol", "Pleasse, select Command"));
}

// Replies that corvex-board does not give yet come from a scripted link on COM5.
class Page15693ReplyTest : public Page15693Test {
 protected:
  // Set Protocol is clicked only after Install, so the tests check the last entries of
  // board.Payloads() rather than the whole list.
  void SetUp() override {
    OpenMainWindow();
    board.Install();
    Click(Page(), gui::kSetProtocolId);
  }

  void Execute(int command) {
    ClickCommand(command);
    Click(Page(), gui::kExecuteId);
  }

  // This is the scripted board whose answers each test sets and whose received payloads it checks.
  testing::ScriptedLink board;
};

TEST_F(Page15693ReplyTest, ReadSingleBlockShowsTheDataMostSignificantByteFirst) {
  // The reply's bytes after the first, 44 33 22 11, are shown reversed as 11223344.
  board.Answer("1820", "[0044332211]");
  Click(Page(), gui::kAddressedFlagId);
  ClickCommand(kReadSingleBlock15693);
  Page().SetItemText(gui::kUidId, "E007000012345678");
  Page().SetItemText(gui::kFirstBlockId, "05");
  Click(Page(), gui::kExecuteId);
  // UID E007000012345678 goes out reversed, as 78563412000007E0, followed by block 05.
  EXPECT_EQ(board.Payloads().back(), "18202078563412000007E005");
  EXPECT_EQ(Page().ItemText(gui::kDataId), "11223344");
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page15693ReplyTest, WriteMultipleBlocksSendsTheBlocksInOrder) {
  ClickCommand(kWriteMultipleBlocks15693);
  // A number of blocks of 01 sends two blocks, 0A and 0B, each with 8 hex digits of the data
  // byte-reversed: 11223344 goes out as 44332211.
  Page().SetItemText(gui::kFirstBlockId, "0A");
  Page().SetItemText(gui::kNumberOfBlocksId, "01");
  Page().SetItemText(gui::kDataId, "1122334455667788");
  Click(Page(), gui::kExecuteId);
  const auto payloads = board.Payloads();
  // Without Addressed, these payloads carry no UID.
  EXPECT_THAT(std::vector(payloads.end() - 2, payloads.end()),
              ElementsAre("1800210A44332211", "1800210B88776655"));
}

TEST_F(Page15693ReplyTest, InventoryFillsListComboAndCountAndTheComboPicksTheUid) {
  // The reply has five slots: a UID, an empty slot, z, Z and another UID. Only the two UIDs and
  // the Z slot make rows, numbered 0, 3 and 4.
  board.Answer("14", "[E0070000FFFFFFFF,42][][z,40][Z,4B][E0070000AAAAAAAA,0A]");
  // Inventory must clear this stale Data.
  Page().SetItemText(gui::kDataId, "stale");
  Execute(kInventory15693);
  EXPECT_EQ(board.Payloads().back(), "14040100");
  const gui::Dialog& page = Page();
  ASSERT_EQ(page.ListRowCount(gui::kInventoryListId), 3);
  // A UID is shown byte-reversed, E0070000FFFFFFFF as FFFFFFFF000007E0, with its slot number
  // first.
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 0),
              ElementsAre("0", "FFFFFFFF000007E0", "0", "2"));
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 1), ElementsAre("3", "", "1", "3"));
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 2),
              ElementsAre("4", "AAAAAAAA000007E0", "1", "2"));
  // The Z slot adds nothing to the combo: it holds the two UIDs, shows the first, and counts two.
  EXPECT_EQ(page.ComboCount(gui::kUidId), 2);
  EXPECT_EQ(page.ComboItemData(gui::kUidId, 1), 1);
  EXPECT_EQ(page.ItemText(gui::kUidId), "FFFFFFFF000007E0");
  EXPECT_EQ(page.ItemText(gui::kUidCountId), "2");
  EXPECT_EQ(page.ItemText(gui::kDataId), "");

  auto* combo = page.ControlAs<QComboBox>(gui::kUidId);
  ClickCommand(kReadSingleBlock15693);
  // The test sets the index and emits activated, as a user's choice in the list does.
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  EXPECT_EQ(page.ItemText(gui::kUidId), "AAAAAAAA000007E0");
}

TEST_F(Page15693ReplyTest, SystemInfoFromAnotherTagIsRefusedAndTheFieldsKept) {
  // The reply names UID 78563412000007E0, which reads back as E007000012345678, followed by 5D A2
  // 1B 03.
  board.Answer("182", "[000F78563412000007E05DA21B0301]");
  Click(Page(), gui::kAddressedFlagId);
  ClickCommand(kGetSystemInfo15693);
  Page().SetItemText(gui::kUidId, "E0070000AAAAAAAA");
  Click(Page(), gui::kExecuteId);
  // A reply from another UID raises a box and leaves the fields empty.
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("Invalid UID number in reply E007000012345678 !- E0070000AAAAAAAA"));
  EXPECT_EQ(Page().ItemText(gui::kTagBlockCountId), "");

  Page().SetItemText(gui::kUidId, "E007000012345678");
  Click(Page(), gui::kExecuteId);
  EXPECT_EQ(boxes.shown.size(), 1U);
  // With the UID matching, the four fields show the reply's bytes in lower case.
  EXPECT_EQ(Page().ItemText(gui::kDsfidId), "5d");
  EXPECT_EQ(Page().ItemText(gui::kAfiId), "a2");
  EXPECT_EQ(Page().ItemText(gui::kTagBlockCountId), "1b");
  EXPECT_EQ(Page().ItemText(gui::kTagBlockSizeId), "03");
}

}  // namespace
}  // namespace corvex
