// The "FeliCa" page against corvex-board's cards: Polling lists the cards that answer in the
// slots asked for, the firmware's refusals reach the log, and only Polling is ever offered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <string>
#include <vector>

#include "pages/tab15693.h"
#include "pages/tabfelica.h"
#include "pages/tabtest.h"
#include "protocol_page_fixture.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using namespace gui::tabfelica;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::string_view kField = R"({"tags": [
  {"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"},
  {"type": "felica", "idm": "01FE0A0B0C0D0E0F", "pmm": "0120220427674EFF"}
]})";

class PageFeliCaBoardTest : public testing::ProtocolPageFixture {
 protected:
  PageFeliCaBoardTest() : ProtocolPageFixture(gui::PageKind::kFeliCa, kExecute) {}

  void SetUp() override { OpenOn(kField); }

  // The payloads after the start-up search.
  [[nodiscard]] std::vector<std::string> Sent() const { return PayloadsAfterSearch(); }
};

TEST_F(PageFeliCaBoardTest, OffersPollingAloneWithItsSlotsOpen) {
  gui::Dialog& page = Page();
  EXPECT_EQ(page.RadioIndex(kPolling), 0);
  EXPECT_TRUE(page.IsControlEnabled(kPolling));
  for (const int id : {kCheck, kUpdate}) {
    EXPECT_FALSE(page.IsControlShown(id)) << id;
    EXPECT_FALSE(page.IsControlEnabled(id)) << id;
  }
  EXPECT_TRUE(page.IsControlEnabled(kSlots));
  EXPECT_EQ(page.ItemText(kSlots), "00");
  EXPECT_EQ(page.ItemText(kSpeed), "212 kb/s");
  ASSERT_EQ(page.ComboCount(kSpeed), 2);
  EXPECT_EQ(page.ComboItemText(kSpeed, 1), "424 kb/s");
  EXPECT_FALSE(page.IsControlEnabled(kIdm));
}

TEST_F(PageFeliCaBoardTest, PollingListsTheCardsThatAnswerInTheSlots) {
  gui::Dialog& page = Page();
  page.SetItemText(kSpeed, "424 kb/s");
  Click(page, kHalfPower);
  Click(page, kSetProtocol);
  page.SetItemText(kSlots, "01");
  Click(page, kExecute);
  ASSERT_EQ(page.ComboCount(kIdm), 2);
  EXPECT_EQ(page.ComboItemText(kIdm, 0), "0102030405060708");
  EXPECT_EQ(page.ComboItemText(kIdm, 1), "01FE0A0B0C0D0E0F");
  EXPECT_EQ(page.ItemText(kIdm), "0102030405060708");
  EXPECT_EQ(page.ItemText(kPmm), "1112131415161718");
  EXPECT_EQ(page.ItemText(kRequestedData), "");
  EXPECT_EQ(page.ItemText(kCardCount), "2");

  // The list is open, so that the second card can be chosen.
  ASSERT_TRUE(page.IsControlEnabled(kIdm));
  QTest::keyClick(page.ControlAs<QComboBox>(kIdm), Qt::Key_Down);
  EXPECT_EQ(page.ItemText(kIdm), "01FE0A0B0C0D0E0F");
  EXPECT_EQ(page.ItemText(kPmm), "0120220427674EFF");

  // One slot: one card.
  page.SetItemText(kSlots, "00");
  Click(page, kExecute);
  EXPECT_EQ(page.ComboCount(kIdm), 1);
  EXPECT_EQ(page.ItemText(kCardCount), "1");
  // Entering the page sets the chip's status control register for FeliCa (0x01) first.
  EXPECT_THAT(Sent(),
              ElementsAre("100001", "100121", "100031011B", "F000", "F1FF", "4401", "4400"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

// In expert mode a Polling goes out without a new Set Protocol; with the chip set up for ISO 15693
// no card answers it.
TEST_F(PageFeliCaBoardTest, TheListIsOpenOnlyWhileThePollingBeforeHasFoundCards) {
  gui::Dialog& page = Page();
  Click(page, kSetProtocol);
  Click(page, kExecute);
  EXPECT_TRUE(page.IsControlEnabled(kIdm));

  ClickTab(gui::PageIndex(gui::PageKind::k15693));
  Click(PageAt(gui::PageIndex(gui::PageKind::k15693)), gui::kSetProtocolId);
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  Click(PageAt(gui::PageIndex(gui::PageKind::kTest)), gui::kExpertId);
  ClickTab(gui::PageIndex(gui::PageKind::kFeliCa));
  Click(page, kExecute);
  EXPECT_EQ(page.ItemText(kCardCount), "0");
  EXPECT_EQ(page.ComboCount(kIdm), 0);
  EXPECT_FALSE(page.IsControlEnabled(kIdm));
  EXPECT_EQ(Sent().back(), "4400");
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(PageFeliCaBoardTest, ASlotCountTheFirmwareRefusesIsLoggedAndChangesNothing) {
  Click(Page(), kSetProtocol);
  Click(Page(), kExecute);
  Page().SetItemText(kSlots, "02");
  Click(Page(), kExecute);
  EXPECT_EQ(Page().ItemText(kCardCount), "1");
  EXPECT_EQ(Page().ItemText(kIdm), "0102030405060708");
  EXPECT_THAT(FileLog(), Contains("*** Unknown error ***"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(PageFeliCaBoardTest, ASlotCountOfOneDigitSendsNothing) {
  Click(Page(), kSetProtocol);
  Page().SetItemText(kSlots, "3");
  Click(Page(), kExecute);
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("Short Number of Slots",
                          "Enter even number of characters in Number of Slots", "Send aborted"));
  EXPECT_THAT(Sent(), Not(Contains("443")));
  EXPECT_EQ(Sent().back(), "F1FF");
}

TEST_F(PageFeliCaBoardTest, ATabSwitchAsksForSetProtocol) {
  Click(Page(), kSetProtocol);
  ClickTab(gui::PageIndex(gui::PageKind::k14443A));
  ClickTab(gui::PageIndex(gui::PageKind::kFeliCa));
  Click(Page(), kExecute);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  // Nothing but what entering the page sends.
  EXPECT_EQ(Sent().back(), "100001");
}

}  // namespace
}  // namespace corvex
