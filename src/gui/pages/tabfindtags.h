// The "Find tags" page: a repeated search for ISO 15693, ISO 14443A, ISO 14443B and FeliCa tags
// at once. "Run" starts a round on every tick of timer 1 until "Stop" or until the user leaves
// the page; each protocol ticked shows how many tags answered and their identifiers. The
// rounds are the core's (protocols/tag_search.h); the page shows each poll as it happens.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "dialog/dialog.h"
#include "protocols/tag_search.h"

namespace corvex::gui {

inline constexpr int kFindTagsPageResource = 135;

namespace tabfindtags {

enum Id : int {
  kSelectAll = 1000,
  kEnable15693 = 1001,
  kEnable14443A = 1002,
  kEnableBrisa = 1003,
  kEnableFeliCa = 1004,
  kEnableEpc = 1009,
  kEnable14443B = 1010,
  kRun = 1128,
  kCount15693 = 1129,
  kList15693 = 1130,
  kCountBrisa = 1131,
  kListBrisa = 1132,
  kCountFeliCa = 1133,
  kListFeliCa = 1134,
  kCountEpc = 1135,
  kListEpc = 1136,
  kListLabelBrisa = 1170,
  kCountLabelBrisa = 1171,
  kGroupBrisa = 1172,
  kGroupFeliCa = 1173,
  kCountLabelFeliCa = 1174,
  kListLabelFeliCa = 1175,
  kGroupEpc = 1176,
  kCountLabelEpc = 1177,
  kListLabelEpc = 1178,
  kCount14443B = 1186,
  kList14443B = 1187,
  kListLabel14443B = 1188,
  kCountLabel14443B = 1189,
  kGroup14443B = 1190,
  kCountLabel14443A = 1199,
  kListLabel14443A = 1200,
  kCount14443A = 1201,
  kList14443A = 1202,
  kGroup14443A = 1204,
  kIndicator15693 = 1277,
  kIndicatorBrisa = 1278,
  kIndicator14443B = 1279,
  kIndicatorEpc = 1280,
  kIndicator14443A = 1281,
  kIndicatorFeliCa = 1282,
};

// The timer of the search and its period.
inline constexpr int kSearchTimer = 1;
inline constexpr int kSearchPeriodMs = 100;

// The indicator's text on successive ticks.
inline constexpr std::array<std::string_view, 4> kSpinnerTexts = {"--", "\\\\", "||", "//"};

// Logged when a search stops because its port cannot be opened.
inline constexpr const char* kPortLostMessage = "Search stopped: port %s cannot be opened";

inline constexpr std::string_view kRunCaption = "Run";
inline constexpr std::string_view kStopCaption = "Stop";

// One protocol's group of controls. The ISO 15693 group's box and labels have no ids (0).
struct SearchGroup {
  std::string_view caption;
  std::string_view listCaption;
  int group;
  int enable;
  int countLabel;
  int count;
  int listLabel;
  int list;
  int indicator;
};

// The polled protocols' groups, in kSearchOrder.
inline constexpr std::array<SearchGroup, kSearchProtocolCount> kPolledGroups = {{
    {"15693", "UIDs", 0, kEnable15693, 0, kCount15693, 0, kList15693, kIndicator15693},
    {"14443A", "UIDs", kGroup14443A, kEnable14443A, kCountLabel14443A, kCount14443A,
     kListLabel14443A, kList14443A, kIndicator14443A},
    {"14443B", "PUPIs", kGroup14443B, kEnable14443B, kCountLabel14443B, kCount14443B,
     kListLabel14443B, kList14443B, kIndicator14443B},
    {"FeliCa", "IDm", kGroupFeliCa, kEnableFeliCa, kCountLabelFeliCa, kCountFeliCa,
     kListLabelFeliCa, kListFeliCa, kIndicatorFeliCa},
}};

// The groups that are never polled and that the page keeps hidden.
inline constexpr SearchGroup kBrisaGroup = {"Brisa",         "SIDs",           kGroupBrisa,
                                            kEnableBrisa,    kCountLabelBrisa, kCountBrisa,
                                            kListLabelBrisa, kListBrisa,       kIndicatorBrisa};
inline constexpr SearchGroup kEpcGroup = {"EPC",         "SIDs",         kGroupEpc,
                                          kEnableEpc,    kCountLabelEpc, kCountEpc,
                                          kListLabelEpc, kListEpc,       kIndicatorEpc};

}  // namespace tabfindtags

class CTabFindTags final : public Dialog {
  Q_OBJECT

 public:
  explicit CTabFindTags(QWidget* parent);
  ~CTabFindTags() override;

  // "Run": starts the search, or stops it when it runs.
  void ToggleTagSearch();
  void StartTagSearch();
  void StopTagSearch();
  // One round over the protocols ticked; any timer but the search's is ignored, and so is a
  // tick that comes while a round is still going on.
  void TagSearchTick(int timerId);
  // "Select All": every protocol's box takes its state.
  void SelectAllProtocols();
  // Hides the seven controls of the group.
  void HideGroup(const tabfindtags::SearchGroup& group);

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  void OnTimer(int id) override { TagSearchTick(id); }

 private:
  class PollDisplay;

  void BuildLayout();
  // Shows the members and paints the page at once, while the round goes on.
  void ShowNow();

  // Counts and lists by protocol: the four polled ones in kSearchOrder, then Brisa and EPC.
  std::array<std::string, kSearchProtocolCount + 2> counts_;
  std::array<std::string, kSearchProtocolCount + 2> lists_;
  // The protocols' boxes in the same order, then "Select All"; every box starts ticked.
  std::array<int, kSearchProtocolCount + 3> enabled_{1, 1, 1, 1, 1, 1, 1};
  // Which of kSpinnerTexts the next tick shows; it goes on from one search to the next.
  std::size_t spinner_ = 0;
  // A box shown during a round (the port lost) runs the event loop, and with it the search's
  // timer: a round started then would exchange in the middle of this round's exchange.
  bool inRound_ = false;
};

// The one Find tags page while it exists, else nullptr.
extern CTabFindTags* g_pFindTagsPage;

// The tab host's hooks; each does nothing while there is no Find tags page.
// Stops the search, whether or not it runs: called whenever the user leaves the page.
void StopTagSearchPage();
// Called each time the page becomes the current page.
void HideBrisaSearchGroup();
void HideEpcSearchGroup();

}  // namespace corvex::gui
