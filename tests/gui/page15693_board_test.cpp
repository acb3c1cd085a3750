// The "15693" page against corvex-board's tags: what the clicks send and what the page then shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "main_window_fixture.h"
#include "pages/tab15693.h"
#include "protocols/iso15693/requests.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Lone tags in slots 2 and 12 (the low four bits of their UIDs), two more colliding in slot 5.
constexpr std::string_view kSlot2Uid = "E00700000000AB02";
// Its low four bits are C, which is 12, so this tag answers alone in slot 12.
constexpr std::string_view kSlot12Uid = "E016000000C0FFEC";
// The slot-2 tag has three blocks and the slot-12 tag six. The UIDs ending in 75 and C5 both fall
// in slot 5, so Inventory hears them together and lists neither UID.
constexpr std::string_view kField = R"({"tags": [
  {"type": "15693", "uid": "E00700000000AB02", "dsfid": "00", "afi": "00", "block_size": 4,
   "rssi": "5B", "blocks": ["00000000", "0A0B0C0D", "00000000"]},
  {"type": "15693", "uid": "E007000012345675", "dsfid": "00", "afi": "00", "block_size": 4,
   "rssi": "62", "blocks": ["00000000"]},
  {"type": "15693", "uid": "E004015000A1B2C5", "dsfid": "00", "afi": "00", "block_size": 4,
   "rssi": "4B", "blocks": ["00000000"]},
  {"type": "15693", "uid": "E016000000C0FFEC", "dsfid": "5D", "afi": "A2", "block_size": 4,
   "rssi": "2A", "blocks": ["00000000", "CAFEF00D", "00000000", "00000000", "00000000", "00000000"]}
]})";

// What Set Protocol sends for 1 out of 4, full power, no flags.
const std::vector<std::string> kSetUpPayloads = {"100121", "1000210100", "F000", "F1FF"};

class Page15693BoardTest : public testing::MainWindowFixture {
 protected:
  // The ISO 15693 state is reset when each test is constructed and again when it is destroyed.
  Page15693BoardTest() { ResetIso15693State(); }
  ~Page15693BoardTest() override { ResetIso15693State(); }

  // SetUp writes kField to a scenario file in the test's directory and starts the board on it
  // before the main window opens.
  void SetUp() override {
    const auto scenario = dir.Path() / "field.json";
    std::ofstream(scenario) << kField;
    StartBoard(3, {"--scenario", scenario.string()});
    OpenMainWindow();
  }

  [[nodiscard]] gui::Dialog& Page() const { return PageAt(gui::PageIndex(gui::PageKind::k15693)); }

  // The index is a position in the command table; at throws for one outside kCommandRadioIds.
  void ClickCommand(int index) const { Click(Page(), gui::kCommandRadioIds.at(index)); }

  // Execute chooses the command, then executes it with whatever the fields hold.
  void Execute(int command) const {
    ClickCommand(command);
    Click(Page(), gui::kExecuteId);
  }

  // Returns the payloads that follow the four that Set Protocol sends for the default settings.
  [[nodiscard]] std::vector<std::string> PayloadsAfterSetUp() const {
    const auto payloads = PayloadsAfterSearch();
    // If the trace does not begin with the set-up, the test fails here and gets an empty list, so
    // later matchers fail instead of comparing shifted payloads.
    if (payloads.size() < kSetUpPayloads.size() ||
        !std::equal(kSetUpPayloads.begin(), kSetUpPayloads.end(), payloads.begin())) {
      ADD_FAILURE() << "no set-up at the start of the trace";
      return {};
    }
    // The cast gives the iterator offset its signed type.
    return {payloads.begin() + static_cast<std::ptrdiff_t>(kSetUpPayloads.size()), payloads.end()};
  }
};

TEST_F(Page15693BoardTest, InventoryFillsThePageAndTheUidChosenInTheComboReadsItsBlock) {
  Click(Page(), gui::kSetProtocolId);
  Execute(kInventory15693);
  gui::Dialog& page = Page();
  // There are three rows, in slot order: the two lone tags and the collision.
  ASSERT_EQ(page.ListRowCount(gui::kInventoryListId), 3);
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 0), ElementsAre("2", kSlot2Uid, "3", "3"));
  // The collision: 1.4.2 and 1.1.3 heard together read 1.4.3.
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 1), ElementsAre("5", "", "4", "3"));
  EXPECT_THAT(page.ListRow(gui::kInventoryListId, 2), ElementsAre("12", kSlot12Uid, "5", "2"));
  // The combo holds only the UIDs heard alone, and the first of them is chosen and counted with
  // the other.
  ASSERT_EQ(page.ComboCount(gui::kUidId), 2);
  EXPECT_EQ(page.ComboItemText(gui::kUidId, 1), kSlot12Uid);
  EXPECT_EQ(page.ItemText(gui::kUidId), kSlot2Uid);
  EXPECT_EQ(page.ItemText(gui::kUidCountId), "2");

  ClickCommand(kReadSingleBlock15693);
  QTest::keyClick(page.ControlAs<QComboBox>(gui::kUidId), Qt::Key_Down);
  EXPECT_EQ(page.ItemText(gui::kUidId), kSlot12Uid);
  // Addressed makes the read carry the chosen UID.
  Click(page, gui::kAddressedFlagId);
  page.SetItemText(gui::kFirstBlockId, "01");
  Click(page, gui::kExecuteId);
  EXPECT_EQ(page.ItemText(gui::kDataId), "CAFEF00D");
  // Inventory's payload comes first. The read then carries the UID least significant byte first,
  // ECFFC000000016E0 for E016000000C0FFEC, followed by block 01, whose reply shows as CAFEF00D,
  // the tag's second block.
  EXPECT_THAT(PayloadsAfterSetUp(), ElementsAre("14040100", "182020ECFFC000000016E001"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page15693BoardTest, AWrittenBlockReadsBack) {
  Click(Page(), gui::kSetProtocolId);
  Click(Page(), gui::kAddressedFlagId);
  ClickCommand(kWriteSingleBlock15693);
  Page().SetItemText(gui::kUidId, kSlot2Uid);
  Page().SetItemText(gui::kFirstBlockId, "02");
  Page().SetItemText(gui::kDataId, "12345678");
  Click(Page(), gui::kExecuteId);
  // Data is cleared so that only the read can put 12345678 back.
  Page().SetItemText(gui::kDataId, "");
  Execute(kReadSingleBlock15693);
  EXPECT_EQ(Page().ItemText(gui::kDataId), "12345678");
  // The write carries the UID reversed, 02AB0000000007E0, then block 02 and the data reversed,
  // 78563412. The read has 20 where the write has 21, and it carries no data.
  EXPECT_THAT(PayloadsAfterSetUp(),
              ElementsAre("18202102AB0000000007E00278563412", "18202002AB0000000007E002"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page15693BoardTest, ABlockTheTagLacksIsLoggedAsTheTagsErrorAndDataKeepsItsText) {
  Click(Page(), gui::kSetProtocolId);
  Click(Page(), gui::kAddressedFlagId);
  // Block 09 lies beyond the slot-2 tag's three blocks, for the single read and for the multiple
  // read alike.
  for (const int command : {kReadSingleBlock15693, kReadMultipleBlocks15693}) {
    SCOPED_TRACE(CommandTable15693().at(command).name);
    ClickCommand(command);
    Page().SetItemText(gui::kUidId, kSlot2Uid);
    Page().SetItemText(gui::kFirstBlockId, "09");
    Page().SetItemText(gui::kNumberOfBlocksId, "00");
    Page().SetItemText(gui::kDataId, "C0FFEE00");
    Click(Page(), gui::kExecuteId);
    // The tag's error leaves Data with the text it had before the exchange.
    EXPECT_EQ(Page().ItemText(gui::kDataId), "C0FFEE00");
    const auto log = FileLog();
    EXPECT_THAT(log, Contains("<-- [0110]"));
    EXPECT_EQ(log.back(), "Tag error 10: block not available");
  }
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page15693BoardTest, SystemInfoFillsTheTagFieldsOnlyFromTheTagThePageNames) {
  Click(Page(), gui::kSetProtocolId);
  Click(Page(), gui::kAddressedFlagId);
  ClickCommand(kGetSystemInfo15693);
  // Returns the four system-info fields, read afresh on each call.
  const auto infoFields = [this] {
    return std::vector<std::string>{Page().ItemText(gui::kDsfidId), Page().ItemText(gui::kAfiId),
                                    Page().ItemText(gui::kTagBlockCountId),
                                    Page().ItemText(gui::kTagBlockSizeId)};
  };
  // No tag has the first UID, so none answers; the tag the second names answers with its UID in
  // upper case, which is not the text on the page.
  for (const std::string_view uid : {"E0070000AAAAAAAA", "e016000000c0ffec"}) {
    Page().SetItemText(gui::kUidId, uid);
    Click(Page(), gui::kExecuteId);
    // Neither attempt fills any of the four fields.
    EXPECT_THAT(infoFields(), ElementsAre("", "", "", "")) << uid;
  }
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("Invalid UID number in reply E016000000C0FFEC !- e016000000c0ffec"));

  Page().SetItemText(gui::kUidId, kSlot12Uid);
  Click(Page(), gui::kExecuteId);
  // The slot-12 tag has DSFID 5D, AFI A2 and six blocks of 4 bytes. The fields show lower-case
  // hex, and each count one less than the real value: 05 and 03.
  EXPECT_THAT(infoFields(), ElementsAre("5d", "a2", "05", "03"));
  // This is still only the earlier box, because the matching reply raises none.
  EXPECT_EQ(boxes.shown.size(), 1U);
}

TEST_F(Page15693BoardTest, AfterATabSwitchExecuteAsksForSetProtocolAndKeepsThePage) {
  Click(Page(), gui::kSetProtocolId);
  Execute(kInventory15693);
  ClickTab(gui::PageIndex(gui::PageKind::k14443A));
  ClickTab(gui::PageIndex(gui::PageKind::k15693));
  // Execute after the tab switch is refused.
  Click(Page(), gui::kExecuteId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  // After the set-up only Inventory's payload was sent, because the refused Execute sent nothing.
  EXPECT_THAT(PayloadsAfterSetUp(), ElementsAre("14040100"));
  // The inventory list and the UID count stay as Inventory left them.
  EXPECT_EQ(Page().ListRowCount(gui::kInventoryListId), 3);
  EXPECT_EQ(Page().ItemText(gui::kUidCountId), "2");
}

}  // namespace
}  // namespace corvex
