// The "14443A" page against corvex-board's cards: the command buttons as each command moves
// them on, what the page shows of UIDs and ATS, and what the clicks send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <array>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pages/tab14443a.h"
#include "protocol_page_fixture.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using namespace gui::tab14443a;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The board's field holds two 14443A cards: a 4-byte UID without ATS, and a 7-byte UID with SAK 20
// and an ATS.
constexpr std::string_view kField = R"({"tags": [
  {"type": "14443A", "uid": "11223344", "sak": "08"},
  {"type": "14443A", "uid": "04A1B2C3D4E5F6", "sak": "20", "ats": "0575778002"}
]})";
// The text the page appends to "A2" when it selects each card, as the expected command lists show.
const std::string kRaw4 = "1122334444";
const std::string kRaw7 = "04A1B29FC3D4E5F604";

// The parameter fields that a command radio opens when it is clicked.
constexpr std::array<int, 5> kFieldIds = {kUid, kFsdi, kCid, kDr, kDs};

class Page14443ABoardTest : public testing::ProtocolPageFixture {
 protected:
  Page14443ABoardTest() : ProtocolPageFixture(gui::PageKind::k14443A, kExecute) {}

  // Loads the field and sets the protocol, so commands can run.
  void Open(std::string_view field) {
    OpenOn(field);
    Click(Page(), kSetProtocol);
  }

  // Steps with Down and Up key presses until the index matches, so the change arrives as keyboard
  // input rather than a bare setCurrentIndex.
  void ChooseUid(int index) const {
    auto* combo = Page().ControlAs<QComboBox>(kUid);
    while (combo->currentIndex() < index) QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index) QTest::keyClick(combo, Qt::Key_Up);
  }

  [[nodiscard]] std::set<int> EnabledCommands() const { return Enabled(kCommandRadioIds); }
  [[nodiscard]] std::set<int> OpenFields() const { return Enabled(kFieldIds); }
  // Maps the chosen radio's position back to its control id. An empty group makes at() throw.
  [[nodiscard]] int Chosen() const {
    return kCommandRadioIds.at(Page().RadioIndex(kAnticollision));
  }
};

TEST_F(Page14443ABoardTest, ButtonsFollowTheUsualOrderOfCommands) {
  Open(kField);
  // Shown: Select and HLTA wait for a card, Anticollision is chosen, no field is open.
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kDeselect, kRats, kPps}));
  EXPECT_EQ(Chosen(), kAnticollision);
  EXPECT_THAT(OpenFields(), IsEmpty());

  // Anticollision lists both cards and moves the choice on to Select.
  Click(Page(), kExecute);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect}));
  EXPECT_EQ(Chosen(), kSelect);
  // The fields follow a radio only when it is clicked.
  EXPECT_THAT(OpenFields(), IsEmpty());

  Click(Page(), kSelect);
  EXPECT_EQ(OpenFields(), std::set<int>{kUid});
  ChooseUid(1);
  // Selecting the card with ATS offers RATS and opens UID, FSDI and CID.
  Click(Page(), kExecute);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kSelect, kHlta, kDeselect, kRats, kPps}));
  EXPECT_EQ(Chosen(), kRats);
  EXPECT_EQ(OpenFields(), (std::set<int>{kUid, kFsdi, kCid}));

  Execute(kRats);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect, kDeselect, kPps}));
  EXPECT_EQ(Chosen(), kPps);
  EXPECT_EQ(OpenFields(), (std::set<int>{kDr, kDs}));

  Page().SetItemText(kDs, "2");
  Page().SetItemText(kDr, "1");
  // PPS sends the DS and DR typed just before and moves the choice back to Anticollision.
  Execute(kPps);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect, kDeselect}));
  EXPECT_EQ(Chosen(), kAnticollision);

  Execute(kDeselect);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect}));
  EXPECT_EQ(Chosen(), kAnticollision);

  // A card without ISO 14443-4 moves nothing.
  Click(Page(), kSelect);
  ChooseUid(0);
  // Selecting the 4-byte card, which has no ATS, keeps Select chosen and opens no further command.
  Click(Page(), kExecute);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect}));
  EXPECT_EQ(Chosen(), kSelect);

  ChooseUid(1);
  Click(Page(), kExecute);
  Execute(kHlta);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kSelect}));
  EXPECT_EQ(Chosen(), kAnticollision);

  // Every command of the walk, in send order: anticollision, select, RATS, PPS, deselect, two
  // selects and HLTA.
  EXPECT_THAT(Commands(), ElementsAre("A001", "A2" + kRaw7, "18E010", "18D01109", "18C0",
                                      "A2" + kRaw4, "A2" + kRaw7, "185000"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page14443ABoardTest, ShowsTheUidsFoundAndWhatTheAtsSays) {
  Open(kField);
  Click(Page(), kExecute);
  gui::Dialog& page = Page();
  ASSERT_EQ(page.ComboCount(kUid), 2);
  EXPECT_EQ(page.ComboItemText(kUid, 0), "11223344");
  EXPECT_EQ(page.ComboItemText(kUid, 1), "04A1B2C3D4E5F6");
  EXPECT_EQ(page.ItemText(kUid), "11223344");
  EXPECT_EQ(page.ItemText(kUidCount), "2");

  Click(page, kSelect);
  ChooseUid(1);
  Click(page, kExecute);
  Execute(kRats);
  // The values the page shows from the second card's ATS.
  EXPECT_EQ(page.ItemText(kFsci), "5");
  EXPECT_EQ(page.ItemText(kDs), "7");
  EXPECT_EQ(page.ItemText(kDr), "7");
  EXPECT_EQ(page.ItemText(kFwi), "8");
  EXPECT_EQ(page.ItemText(kSfgi), "0");
  EXPECT_EQ(page.IsChecked(kCidSupported), 1);
  EXPECT_EQ(page.IsChecked(kNadSupported), 0);
  EXPECT_EQ(page.ItemText(kHistory), "");
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page14443ABoardTest, AnEmptyFieldListsNothingAndMovesNothing) {
  // A field with no cards gives an empty list, a count of 0 and the starting buttons.
  Open(R"({"tags": []})");
  Click(Page(), kExecute);
  EXPECT_EQ(Page().ComboCount(kUid), 0);
  EXPECT_EQ(Page().ItemText(kUid), "");
  EXPECT_EQ(Page().ItemText(kUidCount), "0");
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kDeselect, kRats, kPps}));
  EXPECT_EQ(Chosen(), kAnticollision);
}

TEST_F(Page14443ABoardTest, ARatsThatGoesUnansweredIsAShortReplyAndMovesNothing) {
  Open(kField);
  // No card is selected: none answers.
  Execute(kRats);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Short RATS reply"));
  EXPECT_EQ(Chosen(), kRats);
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kDeselect, kRats, kPps}));
  EXPECT_THAT(Commands(), ElementsAre("18E010"));
}

TEST_F(Page14443ABoardTest, SelectOfAUidTheLastAnticollisionDidNotListSendsNothing) {
  Open(kField);
  Click(Page(), kExecute);
  Click(Page(), kSelect);
  // A UID typed in that the last anticollision did not list makes Select abort, so only "A001" was
  // sent.
  Page().SetItemText(kUid, "AABBCCDD");
  Click(Page(), kExecute);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Send aborted"));
  EXPECT_THAT(Commands(), ElementsAre("A001"));
}

TEST_F(Page14443ABoardTest, ATabSwitchAsksForSetProtocolAndOffersTheFirstCommandsAgain) {
  Open(kField);
  Click(Page(), kExecute);
  Execute(kSelect);
  // Switching away and back resets the buttons and fields and requires Set Protocol again, so
  // Execute sends nothing new.
  ClickTab(gui::PageIndex(gui::PageKind::k15693));
  ClickTab(gui::PageIndex(gui::PageKind::k14443A));
  EXPECT_EQ(EnabledCommands(), (std::set<int>{kAnticollision, kDeselect, kRats, kPps}));
  EXPECT_EQ(Chosen(), kAnticollision);
  EXPECT_THAT(OpenFields(), IsEmpty());
  Click(Page(), kExecute);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(Commands(), ElementsAre("A001", "A2" + kRaw4));
}

}  // namespace
}  // namespace corvex
