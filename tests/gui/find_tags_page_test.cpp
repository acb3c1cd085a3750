// The "Find tags" page against corvex-board with tags of all four kinds in its field: the search
// started and stopped, what each tick shows and when, boxes unticked during a search, and the
// search stopped by leaving the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chip/special_functions.h"
#include "log/log.h"
#include "main_window_fixture.h"
#include "pages/tabfindtags.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using namespace gui::tabfindtags;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int kFindTagsTab = 4;
constexpr int k15693Tab = 0;

const std::string kUids15693 = "E004015000A1B2C1\nE007000012345678\nE016000000C0FFEC";
const std::string kUids14443A = "11223344\n04A1B2C3D4E5F6\n0811223344556677889A";
const std::string kPupis = "11223344\nA1B2C3D4";
const std::string kIdm = "0102030405060708";

// The payloads each protocol's poll begins with: its set-up's second write names its ISO
// control value.
constexpr std::string_view kSetUp15693 = "1000210102";
constexpr std::string_view kSetUp14443A = "1000210109";

// Texts of the watched controls as each was painted, in the order of the paints.
class PaintLog final : public QObject {
 public:
  void Watch(QWidget* widget) { widget->installEventFilter(this); }

  std::vector<std::pair<std::string, std::string>> paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QString text;
      if (auto* label = qobject_cast<QLabel*>(watched)) text = label->text();
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) text = edit->text();
      paints.emplace_back(watched->objectName().toStdString(), text.toStdString());
    }
    return false;
  }
};

class FindTagsPageTest : public testing::MainWindowFixture {
 protected:
  void Open() {
    StartBoard(3, {"--scenario", CORVEX_EXAMPLE_SCENARIOS "/find-tags.json"});
    OpenMainWindow();
    ClickTab(kFindTagsTab);
  }

  [[nodiscard]] gui::CTabFindTags& Page() const {
    return dynamic_cast<gui::CTabFindTags&>(PageAt(gui::PageIndex(gui::PageKind::kFindTags)));
  }

  // Ticks the way the timer would, without letting the timer in between.
  void Tick() const { Page().TagSearchTick(kSearchTimer); }

  [[nodiscard]] std::vector<std::string> Shown(std::initializer_list<int> ids) const {
    std::vector<std::string> texts;
    for (const int id : ids) texts.push_back(Page().ItemText(id));
    return texts;
  }

  [[nodiscard]] std::vector<int> ShownIndicators() const {
    std::vector<int> shown;
    for (const int id : {kIndicator15693, kIndicator14443A, kIndicator14443B, kIndicatorFeliCa,
                         kIndicatorBrisa, kIndicatorEpc}) {
      if (Page().IsControlShown(id)) shown.push_back(id);
    }
    return shown;
  }
};

TEST_F(FindTagsPageTest, EnteringThePageHidesTheBrisaAndEpcGroupsAndEveryBoxStartsTicked) {
  Open();
  for (const SearchGroup& group : {kBrisaGroup, kEpcGroup}) {
    for (const int id : {group.group, group.enable, group.countLabel, group.count, group.listLabel,
                         group.list, group.indicator}) {
      EXPECT_FALSE(Page().IsControlShown(id)) << id;
    }
  }
  for (const SearchGroup& group : kPolledGroups) {
    EXPECT_TRUE(Page().IsControlShown(group.enable));
    EXPECT_EQ(Page().IsChecked(group.enable), 1);
  }
  EXPECT_EQ(Page().ItemText(kRun), "Run");
  EXPECT_THAT(ShownIndicators(), IsEmpty());
}

TEST_F(FindTagsPageTest, RunSearchesEveryProtocolOnTheTimerUntilStop) {
  Open();
  Click(Page(), kRun);
  EXPECT_EQ(Page().ItemText(kRun), "Stop");
  EXPECT_EQ(TagSearchRunningFlag(), 1);
  EXPECT_TRUE(Page().IsTimerRunning(kSearchTimer));
  EXPECT_THAT(ShownIndicators(),
              ElementsAre(kIndicator15693, kIndicator14443A, kIndicator14443B, kIndicatorFeliCa));

  // The timer's ticks, until a whole round has been shown.
  QTRY_VERIFY_WITH_TIMEOUT(Page().ItemText(kCountFeliCa) == "1", 10000);
  EXPECT_THAT(Shown({kCount15693, kList15693, kCount14443A, kList14443A, kCount14443B, kList14443B,
                     kCountFeliCa, kListFeliCa}),
              ElementsAre("3", kUids15693, "3", kUids14443A, "2", kPupis, "1", kIdm));
  // The frames reached the file but not the pane, and no poll's set-up switched AGC or the
  // receive channel.
  EXPECT_THAT(FileLog(), Contains("--> 0109000304A0010000"));
  EXPECT_THAT(PaneLog(), Not(Contains("--> 0109000304A0010000")));
  EXPECT_THAT(PayloadsAfterSearch(), Not(Contains(std::string(kAgcOffPayload))));

  Click(Page(), kRun);
  EXPECT_EQ(Page().ItemText(kRun), "Run");
  EXPECT_EQ(TagSearchRunningFlag(), 0);
  EXPECT_FALSE(Page().IsTimerRunning(kSearchTimer));
  EXPECT_THAT(ShownIndicators(), IsEmpty());
  // What the last tick showed stays.
  EXPECT_EQ(Page().ItemText(kList15693), kUids15693);
  LogMessage("after the search");
  EXPECT_THAT(PaneLog(), Contains("after the search"));
}

TEST_F(FindTagsPageTest, EachStepOfATickIsPaintedBeforeTheNextPollStarts) {
  Open();
  PaintLog log;
  for (const int id : {kIndicator15693, kCount15693, kIndicator14443A}) {
    log.Watch(Page().Control(id));
  }
  Click(Page(), kRun);
  QCoreApplication::processEvents();
  log.paints.clear();
  Tick();
  // Painted during the tick itself, in the order of its steps.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"1277", "--"}, {"1129", "3"}, {"1281", "--"}};
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& paint : log.paints) {
    if (std::ranges::find(expected, paint) != expected.end() &&
        std::ranges::find(seen, paint) == seen.end()) {
      seen.push_back(paint);
    }
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(FindTagsPageTest, TicksTurnTheSpinnerAndPollOnlyTheProtocolsTickedAtTheTime) {
  Open();
  // Everything unticked: a tick only turns the spinner.
  Click(Page(), kSelectAll);
  for (const int id : {kEnable15693, kEnable14443A, kEnable14443B, kEnableFeliCa}) {
    EXPECT_EQ(Page().IsChecked(id), 0) << id;
  }
  Click(Page(), kRun);
  const std::size_t sentBefore = PayloadsAfterSearch().size();
  Tick();
  EXPECT_EQ(PayloadsAfterSearch().size(), sentBefore);
  EXPECT_EQ(Page().ItemText(kIndicator15693), "o");
  EXPECT_EQ(Page().ItemText(kCount15693), "");

  // Ticked during the search, ISO 15693 is polled from the next tick on.
  Click(Page(), kEnable15693);
  std::vector<std::string> spinner;
  for (int tick = 0; tick < 4; ++tick) {
    Tick();
    spinner.push_back(Page().ItemText(kIndicator15693));
  }
  EXPECT_THAT(spinner, ElementsAre("\\\\", "||", "//", "--"));
  EXPECT_EQ(Page().ItemText(kList15693), kUids15693);
  EXPECT_EQ(Page().ItemText(kCount14443A), "");

  // A new search goes on where the spinner stopped; a protocol unticked keeps what it showed.
  Click(Page(), kRun);
  Click(Page(), kEnable14443A);
  Click(Page(), kRun);
  Tick();
  EXPECT_EQ(Page().ItemText(kIndicator15693), "\\\\");
  EXPECT_EQ(Page().ItemText(kIndicator14443A), "\\\\");
  EXPECT_EQ(Page().ItemText(kList14443A), kUids14443A);
  Click(Page(), kEnable14443A);
  const std::size_t sentByThen = PayloadsAfterSearch().size();
  Tick();
  const std::vector<std::string> payloads = PayloadsAfterSearch();
  const std::vector<std::string> lastTick(payloads.begin() + static_cast<long>(sentByThen),
                                          payloads.end());
  EXPECT_THAT(lastTick, Contains(std::string(kSetUp15693)));
  EXPECT_THAT(lastTick, Not(Contains(std::string(kSetUp14443A))));
  EXPECT_EQ(Page().ItemText(kIndicator14443A), "\\\\");
  EXPECT_EQ(Page().ItemText(kList14443A), kUids14443A);
  EXPECT_EQ(Page().ItemText(kCount14443A), "3");
}

TEST_F(FindTagsPageTest, SelectAllSetsAndClearsEveryProtocolHiddenOnesIncluded) {
  Open();
  Click(Page(), kSelectAll);
  for (const int id :
       {kEnable15693, kEnable14443A, kEnable14443B, kEnableFeliCa, kEnableBrisa, kEnableEpc}) {
    EXPECT_EQ(Page().IsChecked(id), 0) << id;
  }
  Click(Page(), kSelectAll);
  for (const int id :
       {kEnable15693, kEnable14443A, kEnable14443B, kEnableFeliCa, kEnableBrisa, kEnableEpc}) {
    EXPECT_EQ(Page().IsChecked(id), 1) << id;
  }
}

// A search the user could not stop between back-to-back boxes would hold the window.
TEST_F(FindTagsPageTest, ABoardGoneDuringASearchStopsItAfterOneBoxAndTheLogSaysWhy) {
  Open();
  Click(Page(), kRun);
  Tick();
  ASSERT_THAT(boxes.shown, IsEmpty());
  KillBoard();
  Tick();
  EXPECT_THAT(boxes.Texts(), ElementsAre("Failed to open port COM3"));
  EXPECT_EQ(Page().ItemText(kRun), "Run");
  EXPECT_EQ(TagSearchRunningFlag(), 0);
  // The pane shows the log again, the reason last.
  EXPECT_EQ(PaneLog().back(), "Search stopped: port COM3 cannot be opened");
  EXPECT_EQ(FileLog().back(), "Search stopped: port COM3 cannot be opened");
}

TEST_F(FindTagsPageTest, LeavingThePageStopsTheSearchBetweenTicks) {
  Open();
  Click(Page(), kRun);
  QTRY_VERIFY_WITH_TIMEOUT(Page().ItemText(kCount15693) == "3", 10000);
  ClickTab(k15693Tab);
  EXPECT_EQ(TagSearchRunningFlag(), 0);
  EXPECT_FALSE(Page().IsTimerRunning(kSearchTimer));
  EXPECT_EQ(Page().ItemText(kRun), "Run");
  EXPECT_THAT(ShownIndicators(), IsEmpty());
  LogMessage("after leaving");
  EXPECT_THAT(PaneLog(), Contains("after leaving"));

  // Nothing more is polled once the page is left.
  const std::size_t sent = PayloadsAfterSearch().size();
  QTest::qWait(300);
  EXPECT_EQ(PayloadsAfterSearch().size(), sent);
}

}  // namespace
}  // namespace corvex
