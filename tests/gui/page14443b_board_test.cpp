// The "14443B" page against corvex-board's cards: what a Request shows of each card's ATQB, the
// commands it opens, and what Attrib and Halt send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "pages/tab14443b.h"
#include "protocol_page_fixture.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using namespace gui::tab14443b;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The first card gives its ATQB whole; the second gives its PUPI, application data and protocol
// info apart. A Request lists both cards in this order and chooses the first.
constexpr std::string_view kField = R"({"tags": [
  {"type": "14443B", "atqb": "501122334400000001008111"},
  {"type": "14443B", "pupi": "A1B2C3D4", "app_data": "12ABCD0A", "protocol_info": "71A086"}
]})";

// These are the fields an Attrib can open. After a Request only kPupi of them is enabled, after
// Attrib all nine are, and after Halt only kPupi again.
constexpr std::array<int, 9> kFieldIds = {kPupi, kTr0,       kTr1,       kEof,     kSof,
                                          kCid,  kPcdToPicc, kPiccToPcd, kMaxFrame};
// These controls show the chosen card's ATQB, in the order AtqbTexts returns and the tests expect.
// kMaxFrame is in this list and in kFieldIds.
constexpr std::array<int, 8> kAtqbIds = {kAfi,          kApplications, kBitRate, kMaxFrame,
                                         kProtocolType, kFwi,          kAdc,     kFo};

class Page14443BBoardTest : public testing::ProtocolPageFixture {
 protected:
  // Construction names the 14443B page and its Execute button for the fixture.
  Page14443BBoardTest() : ProtocolPageFixture(gui::PageKind::k14443B, kExecute) {}

  // Set Protocol is clicked right after the field is opened, so the tests' Execute clicks are not
  // refused with "Please, set Protocol".
  void Open(std::string_view field) {
    OpenOn(field);
    Click(Page(), kSetProtocol);
  }

  // Returns one text per control of kAtqbIds, read afresh on each call.
  [[nodiscard]] std::vector<std::string> AtqbTexts() const {
    std::vector<std::string> texts;
    for (const int id : kAtqbIds) texts.push_back(Page().ItemText(id));
    return texts;
  }
};

TEST_F(Page14443BBoardTest, RequestListsTheCardsAndShowsTheAtqbOfTheOneChosen) {
  Open(kField);
  // Before any Request, Request is the only command offered and it is the one chosen.
  EXPECT_EQ(Enabled(kCommandRadioIds), std::set<int>{kRequest});
  EXPECT_EQ(Page().RadioIndex(kRequest), 0);
  EXPECT_THAT(Enabled(kFieldIds), IsEmpty());

  Click(Page(), kExecute);
  gui::Dialog& page = Page();
  ASSERT_EQ(page.ComboCount(kPupi), 2);
  EXPECT_EQ(page.ComboItemText(kPupi, 0), "11223344");
  EXPECT_EQ(page.ComboItemText(kPupi, 1), "A1B2C3D4");
  EXPECT_EQ(page.ItemText(kPupi), "11223344");
  EXPECT_EQ(page.ItemText(kCardCount), "2");
  EXPECT_THAT(AtqbTexts(), ElementsAre("00", "01", "00", "8", "14443-4 compliant", "~ 604 us",
                                       "proprietary", "CID"));
  // The Request opens Wake up, Attrib and Halt, but of the fields only the PUPI combo.
  EXPECT_EQ(Enabled(kCommandRadioIds), (std::set<int>{kRequest, kWakeUp, kAttrib, kHalt}));
  EXPECT_EQ(Enabled(kFieldIds), std::set<int>{kPupi});

  // Down in the combo chooses the second card, and the ATQB controls then show its values.
  QTest::keyClick(page.ControlAs<QComboBox>(kPupi), Qt::Key_Down);
  EXPECT_EQ(page.ItemText(kPupi), "A1B2C3D4");
  EXPECT_THAT(AtqbTexts(), ElementsAre("12", "0A", "71", "10", "not 14443-4 compliant", "~ 77.3 ms",
                                       "7.9.3", "NAD"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page14443BBoardTest, AttribAndHaltAddressTheChosenCard) {
  Open(kField);
  Click(Page(), kExecute);
  QTest::keyClick(Page().ControlAs<QComboBox>(kPupi), Qt::Key_Down);
  // Attrib addresses the card the combo now shows, A1B2C3D4, and opens every field for its
  // parameters.
  Click(Page(), kAttrib);
  EXPECT_EQ(Enabled(kFieldIds), std::set<int>(kFieldIds.begin(), kFieldIds.end()));
  Page().SetItemText(kTr0, "1");
  Page().SetItemText(kTr1, "2");
  Click(Page(), kEof);
  Page().SetItemText(kPcdToPicc, "1");
  Page().SetItemText(kPiccToPcd, "2");
  Page().SetItemText(kMaxFrame, "8");
  Page().SetItemText(kCid, "3");
  Click(Page(), kExecute);
  // Halt is sent as 1850 followed by the chosen PUPI, and it closes every field but kPupi.
  Click(Page(), kHalt);
  EXPECT_EQ(Enabled(kFieldIds), std::set<int>{kPupi});
  Click(Page(), kExecute);
  // Halted, the second card answers Wake up alone.
  Execute(kRequest);
  // With the second card halted, the Request finds one card; after Wake up the next Request finds
  // two again.
  EXPECT_EQ(Page().ItemText(kCardCount), "1");
  Execute(kWakeUp);
  Execute(kRequest);
  EXPECT_EQ(Page().ItemText(kCardCount), "2");
  // The ATQB said "not 14443-4 compliant", so ATTRIB's Param 3 says so too.
  EXPECT_THAT(Commands(),
              ElementsAre("B004", "181DA1B2C3D468680003", "1850A1B2C3D4", "B004", "B104", "B004"));
  // None of these exchanges raises a box.
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(Page14443BBoardTest, ARequestThatFindsNothingBlanksTheAtqbAndStillOpensTheCommands) {
  Open(R"({"tags": []})");
  Click(Page(), kExecute);
  EXPECT_EQ(Page().ComboCount(kPupi), 0);
  EXPECT_EQ(Page().ItemText(kCardCount), "0");
  // With no card, every ATQB control but the last shows a single space, and the last shows empty
  // text.
  EXPECT_THAT(AtqbTexts(), ElementsAre(" ", " ", " ", " ", " ", " ", " ", ""));
  EXPECT_EQ(Enabled(kCommandRadioIds), (std::set<int>{kRequest, kWakeUp, kAttrib, kHalt}));
  // Nothing to address: Halt's field check stops it.
  Execute(kHalt);
  // Halt's check of the empty PUPI raises three boxes and drops the exchange, so only the
  // Request's B004 was sent.
  EXPECT_THAT(boxes.Texts(), ElementsAre("Empty PUPI", "Short PUPI", "Send aborted"));
  EXPECT_THAT(Commands(), ElementsAre("B004"));
}

TEST_F(Page14443BBoardTest, ATabSwitchAsksForSetProtocolAndOffersRequestAlone) {
  Open(kField);
  Click(Page(), kExecute);
  Click(Page(), kHalt);
  // Going to the 14443A page and back resets this page to its first state, with Request alone.
  ClickTab(gui::PageIndex(gui::PageKind::k14443A));
  ClickTab(gui::PageIndex(gui::PageKind::k14443B));
  EXPECT_EQ(Enabled(kCommandRadioIds), std::set<int>{kRequest});
  EXPECT_EQ(Page().RadioIndex(kRequest), 0);
  EXPECT_THAT(Enabled(kFieldIds), IsEmpty());
  Click(Page(), kExecute);
  // Execute is refused until Set Protocol is clicked again, and nothing is sent after the first
  // Request.
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(Commands(), ElementsAre("B004"));
}

}  // namespace
}  // namespace corvex
