// The tab host: a mouse click switches pages and tells the pages left and entered, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <string>
#include <vector>

#include "app/corvexdlg.h"
#include "main_window_fixture.h"
#include "protocols/protocol_gate.h"
#include "tabs/mytabctrl.h"
#include "tabs/page_events.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Records each notification, then lets the page act on it.
class RecordingPageEvents final : public gui::PageEvents {
 public:
  // Each override records the call's name, then runs the base behaviour, so the page still acts as
  // it would without recording.
  void StopTagSearch() override {
    seen.emplace_back("StopTagSearch");
    PageEvents::StopTagSearch();
  }
  void Reset14443A() override {
    seen.emplace_back("Reset14443A");
    PageEvents::Reset14443A();
  }
  void Reset14443B() override {
    seen.emplace_back("Reset14443B");
    PageEvents::Reset14443B();
  }
  void ResetFeliCa() override {
    seen.emplace_back("ResetFeliCa");
    PageEvents::ResetFeliCa();
  }
  void NfcLeaveToIso() override {
    seen.emplace_back("NfcLeaveToIso");
    PageEvents::NfcLeaveToIso();
  }
  void NfcPrepareForFeliCa() override {
    seen.emplace_back("NfcPrepareForFeliCa");
    PageEvents::NfcPrepareForFeliCa();
  }
  void HideBrisaSearchGroup() override {
    seen.emplace_back("HideBrisaSearchGroup");
    PageEvents::HideBrisaSearchGroup();
  }
  void HideEpcSearchGroup() override {
    seen.emplace_back("HideEpcSearchGroup");
    PageEvents::HideEpcSearchGroup();
  }
  void HideTestPageExtras() override {
    seen.emplace_back("HideTestPageExtras");
    PageEvents::HideTestPageExtras();
  }
  void NfcPageEntered() override {
    seen.emplace_back("NfcPageEntered");
    PageEvents::NfcPageEntered();
  }
  void RefreshRegisters() override {
    seen.emplace_back("RefreshRegisters");
    PageEvents::RefreshRegisters();
  }

  // Notification names in the order they arrived. Tests clear it before the clicks they check.
  std::vector<std::string> seen;
};

class TabHostTest : public testing::MainWindowFixture {
 protected:
  // The recorder is installed after the window opens, so whatever opening the window does is not
  // recorded.
  void SetUp() override {
    OpenMainWindow();
    Host().SetPageEvents(events);
  }

  // The host is the main window's tab control.
  [[nodiscard]] gui::CMyTabCtrl& Host() const { return Window().TabHost(); }

  // Indexes of the pages that are shown.
  [[nodiscard]] std::vector<int> ShownPages() const {
    std::vector<int> shown;
    for (int index = 0; index < gui::kPageCount; ++index) {
      // Visibility is read from each page widget itself, not from the tab bar.
      if (PageAt(index).isVisible()) shown.push_back(index);
    }
    return shown;
  }

  RecordingPageEvents events;
};

TEST_F(TabHostTest, StartsOnTheFirstPageWithTheEightTabsInOrder) {
  QTabBar* bar = Host().TabBar();
  std::vector<std::string> texts;
  for (int index = 0; index < bar->count(); ++index)
    texts.push_back(bar->tabText(index).toStdString());
  EXPECT_THAT(texts, ElementsAre("15693", "14443A", "14443B", "FeliCa", "Find tags", "Registers",
                                 "NFC-PP", "Test"));
  std::vector<int> resources;
  for (int index = 0; index < gui::kPageCount; ++index)
    resources.push_back(PageAt(index).ResourceId());
  // The page order here matches the tab order listed above.
  EXPECT_THAT(resources, ElementsAre(129, 138, 130, 139, 135, 136, 137, 131));
  EXPECT_THAT(ShownPages(), ElementsAre(0));
  // -1 means no tab has been entered by a click yet. The window still starts on page 0.
  EXPECT_EQ(gui::LastPageIndex(), -1);
  EXPECT_EQ(ProtocolChangedFlag(), 1);
}

struct EnteredCase {
  int page;
  std::vector<std::string> notifications;
};

class PageEnteredTest : public TabHostTest, public ::testing::WithParamInterface<EnteredCase> {};

TEST_P(PageEnteredTest, ClickShowsThePageRaisesTheFlagAndNotifiesIt) {
  // The flag is cleared first, so a 1 afterwards can only come from the click.
  SetProtocolChangedFlag(0);
  ClickTab(GetParam().page);
  EXPECT_THAT(ShownPages(), ElementsAre(GetParam().page));
  EXPECT_EQ(Host().CurrentIndex(), GetParam().page);
  EXPECT_EQ(gui::LastPageIndex(), GetParam().page);
  EXPECT_EQ(ProtocolChangedFlag(), 1);
  // The expected notifications must match exactly and in order.
  EXPECT_THAT(events.seen, ElementsAreArray(GetParam().notifications));
}

INSTANTIATE_TEST_SUITE_P(
    EveryPage, PageEnteredTest,
    ::testing::Values(EnteredCase{1, {"Reset14443A"}}, EnteredCase{2, {"Reset14443B"}},
                      EnteredCase{3, {"ResetFeliCa", "ResetFeliCa", "NfcPrepareForFeliCa"}},
                      EnteredCase{4, {"HideBrisaSearchGroup", "HideEpcSearchGroup"}},
                      EnteredCase{5, {"RefreshRegisters"}}, EnteredCase{6, {"NfcPageEntered"}},
                      EnteredCase{7, {"HideTestPageExtras"}}));

TEST_F(TabHostTest, LeavingFindTagsStopsItsSearch) {
  // Find tags is page 4. Leaving it stops its search before the Test page's own notification.
  ClickTab(4);
  events.seen.clear();
  ClickTab(7);
  EXPECT_THAT(events.seen, ElementsAre("StopTagSearch", "HideTestPageExtras"));
}

TEST_F(TabHostTest, EnteringAnIsoPageWhileNfcIsActiveLeavesNfcFirst) {
  ClickTab(6);
  // The NFC-active flag is raised by hand after entering the NFC-PP page.
  SetNfcProtocolActiveFlag(1);
  events.seen.clear();
  ClickTab(1);
  // On 14443A the page is reset first, then NFC is left. Leaving clears the flag.
  EXPECT_THAT(events.seen, ElementsAre("Reset14443A", "NfcLeaveToIso"));
  EXPECT_EQ(NfcProtocolActiveFlag(), 0);

  // Pages that are not ISO pages leave the NFC set-up alone.
  SetNfcProtocolActiveFlag(1);
  events.seen.clear();
  ClickTab(3);
  EXPECT_THAT(events.seen, ElementsAre("ResetFeliCa", "ResetFeliCa", "NfcPrepareForFeliCa"));
  EXPECT_EQ(NfcProtocolActiveFlag(), 1);
}

TEST_F(TabHostTest, ClickOnTheTabShownDoesNothing) {
  ClickTab(5);
  SetProtocolChangedFlag(0);
  events.seen.clear();
  ClickTab(5);
  EXPECT_THAT(events.seen, IsEmpty());
  // A second click on the shown tab neither notifies nor raises the protocol flag.
  EXPECT_EQ(ProtocolChangedFlag(), 0);
  EXPECT_THAT(ShownPages(), ElementsAre(5));
}

TEST_F(TabHostTest, KeyboardMovesTheHighlightButNotThePage) {
  QTabBar* bar = Host().TabBar();
  SetProtocolChangedFlag(0);
  bar->setFocus();
  QTest::keyClick(bar, Qt::Key_Right);
  // The arrow key moves the bar's highlight to index 1, while the host's current page stays 0.
  EXPECT_EQ(bar->currentIndex(), 1);
  EXPECT_EQ(Host().CurrentIndex(), 0);
  EXPECT_THAT(ShownPages(), ElementsAre(0));
  EXPECT_THAT(events.seen, IsEmpty());
  EXPECT_EQ(ProtocolChangedFlag(), 0);

  // A click on the highlighted tab then switches to it.
  ClickTab(1);
  EXPECT_THAT(ShownPages(), ElementsAre(1));
  EXPECT_THAT(events.seen, ElementsAre("Reset14443A"));
}

// The status panel's switches change registers the register page shows: the page hears of it
// through the host's page events, and only while it is shown.
class StatusPanelSwitchTest : public testing::MainWindowFixture {
 protected:
  // This fixture needs a board, since the switches send commands.
  void SetUp() override {
    StartBoard(3);
    OpenMainWindow();
    Window().TabHost().SetPageEvents(events);
  }

  RecordingPageEvents events;
};

TEST_F(StatusPanelSwitchTest, AgcAndMainChannelRereadTheRegisterPageOnlyWhileItIsShown) {
  ClickTab(5);
  events.seen.clear();
  ClickMain(gui::kAgcOnId);
  ClickMain(gui::kMainChannelAmId);
  // One refresh per switch while the Registers page is shown.
  EXPECT_THAT(events.seen, ElementsAre("RefreshRegisters", "RefreshRegisters"));

  ClickTab(0);
  events.seen.clear();
  ClickMain(gui::kAgcOnId);
  ClickMain(gui::kMainChannelAmId);
  // With page 0 shown, the same two switches bring no refresh.
  EXPECT_THAT(events.seen, IsEmpty());
}

TEST_F(TabHostTest, OnlyTheLeftButtonSwitches) {
  QTabBar* bar = Host().TabBar();
  // A right click on tab 2 leaves page 0 in place and notifies nothing.
  QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, bar->tabRect(2).center());
  EXPECT_EQ(Host().CurrentIndex(), 0);
  EXPECT_THAT(events.seen, IsEmpty());
}

}  // namespace
}  // namespace corvex
