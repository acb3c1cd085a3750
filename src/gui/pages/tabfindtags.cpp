#include "pages/tabfindtags.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chip/special_functions.h"
#include "dialog/data_exchange.h"
#include "link/link.h"
#include "log/log.h"
#include "text/format_text.h"

namespace corvex::gui {

CTabFindTags* g_pFindTagsPage = nullptr;

namespace {

using namespace tabfindtags;

constexpr std::size_t kSelectAllSlot = kSearchProtocolCount + 2;

// Every group in the order of the page's members.
constexpr std::array<SearchGroup, kSearchProtocolCount + 2> kAllGroups = {
    kPolledGroups[0], kPolledGroups[1], kPolledGroups[2], kPolledGroups[3], kBrisaGroup, kEpcGroup};

constexpr int kGroupColumns = 2;

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The identifiers one to a line, CR LF between them and none after the last.
std::string ListText(const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) {
    if (id.empty()) continue;
    if (!text.empty()) text += "\r\n";
    text += id;
  }
  return text;
}

}  // namespace

// Shows each poll of a round in its group as it starts and as it ends.
class CTabFindTags::PollDisplay final : public TagSearchObserver {
 public:
  PollDisplay(CTabFindTags& page, std::string_view spinner) : page_(page), spinner_(spinner) {}

  void PollStarting(SearchProtocol protocol) override {
    page_.SetItemText(kPolledGroups.at(SearchIndex(protocol)).indicator, spinner_);
    page_.ShowNow();
  }

  void PollDone(const TagsFound& found) override {
    const std::size_t slot = SearchIndex(found.protocol);
    page_.lists_.at(slot) = ListText(found.ids);
    page_.counts_.at(slot) = FormatText("%d", static_cast<int>(found.ids.size()));
    page_.ShowNow();
    if (found.result != 0 && PortOpenFailed()) portUnusable_ = true;
  }

  // The port could not be opened (its box has been shown): every further poll would only show
  // the same box again.
  [[nodiscard]] bool EndsRound() const override { return portUnusable_; }

 private:
  CTabFindTags& page_;
  std::string_view spinner_;
  bool portUnusable_ = false;
};

CTabFindTags::CTabFindTags(QWidget* parent) : Dialog(kFindTagsPageResource, parent) {
  BuildLayout();
  OnClicked(kRun, &CTabFindTags::ToggleTagSearch);
  OnClicked(kSelectAll, &CTabFindTags::SelectAllProtocols);
  g_pFindTagsPage = this;
}

CTabFindTags::~CTabFindTags() {
  // A window closed during a search leaves the log pane and the switches as they were before.
  if (TagSearchRunningFlag() != 0) {
    ResumeLogPane();
    SetTagSearchRunningFlag(0);
  }
  if (g_pFindTagsPage == this) g_pFindTagsPage = nullptr;
}

void CTabFindTags::BuildLayout() {
  auto* groups = new QGridLayout;
  for (std::size_t slot = 0; slot < kAllGroups.size(); ++slot) {
    const SearchGroup& group = kAllGroups[slot];
    auto* box = new QGroupBox(ToQString(group.caption), this);
    if (group.group != 0) Register(group.group, box);
    auto* grid = new QGridLayout(box);

    grid->addWidget(Register(group.enable, new QCheckBox("Enable", box)), 0, 0);
    auto* countLabel = new QLabel("Count", box);
    if (group.countLabel != 0) Register(group.countLabel, countLabel);
    grid->addWidget(countLabel, 0, 1, Qt::AlignRight);
    auto* count = Register(group.count, new QLineEdit(box));
    count->setReadOnly(true);
    count->setFixedWidth(count->fontMetrics().horizontalAdvance("DDDD") + 12);
    grid->addWidget(count, 0, 2);
    auto* indicator = Register(group.indicator, new QLabel("o", box));
    indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance("\\\\") + 4);
    // Its room is kept while it is hidden, so that the group does not shift as a search starts.
    QSizePolicy keepRoom = indicator->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    indicator->setSizePolicy(keepRoom);
    indicator->hide();
    grid->addWidget(indicator, 0, 3);

    auto* listLabel = new QLabel(ToQString(group.listCaption), box);
    if (group.listLabel != 0) Register(group.listLabel, listLabel);
    grid->addWidget(listLabel, 1, 0, 1, 4);
    auto* list = Register(group.list, new QPlainTextEdit(box));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->addWidget(list, 2, 0, 1, 4);
    grid->setColumnStretch(0, 1);

    const int place = static_cast<int>(slot);
    groups->addWidget(box, place / kGroupColumns, place % kGroupColumns);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Register(kSelectAll, new QCheckBox("Select All", this)));
  buttons->addStretch(1);
  buttons->addWidget(Register(kRun, new QPushButton(ToQString(kRunCaption), this)));

  auto* page = new QVBoxLayout(this);
  page->addLayout(groups, 1);
  page->addLayout(buttons);

  // Entering the page hides them, so no one sees them; shown until then, they would make the page
  // area taller than any page needs until the first visit, which would then move the log pane.
  HideGroup(kBrisaGroup);
  HideGroup(kEpcGroup);
}

void CTabFindTags::DoDataExchange(DataExchange& exchange) {
  for (std::size_t slot = 0; slot < kAllGroups.size(); ++slot) {
    exchange.Check(kAllGroups[slot].enable, enabled_.at(slot));
    exchange.Text(kAllGroups[slot].count, counts_.at(slot));
    exchange.Text(kAllGroups[slot].list, lists_.at(slot));
  }
  exchange.Check(kSelectAll, enabled_.at(kSelectAllSlot));
}

void CTabFindTags::ShowNow() {
  UpdateData(false);
  repaint();
}

void CTabFindTags::ToggleTagSearch() {
  UpdateData(true);
  if (TagSearchRunningFlag() != 0) {
    StopTagSearch();
  } else {
    StartTagSearch();
  }
}

void CTabFindTags::StartTagSearch() {
  SuspendLogPane();
  SetTagSearchRunningFlag(1);
  SetItemText(kRun, kStopCaption);
  for (const SearchGroup& group : kPolledGroups) ShowControl(group.indicator, true);
  UpdateData(false);
  SetTimer(kSearchTimer, kSearchPeriodMs);
}

void CTabFindTags::StopTagSearch() {
  ResumeLogPane();
  SetTagSearchRunningFlag(0);
  SetItemText(kRun, kRunCaption);
  for (const SearchGroup& group : kAllGroups) ShowControl(group.indicator, false);
  UpdateData(false);
  KillTimer(kSearchTimer);
}

void CTabFindTags::TagSearchTick(int timerId) {
  if (timerId != kSearchTimer || inRound_) return;
  inRound_ = true;
  const std::string_view spinner = kSpinnerTexts.at(spinner_);
  spinner_ = (spinner_ + 1) % kSpinnerTexts.size();
  UpdateData(true);
  SearchSelection selection;
  for (const SearchProtocol protocol : kSearchOrder) {
    selection.set(SearchIndex(protocol), enabled_.at(SearchIndex(protocol)) != 0);
  }
  PollDisplay display(*this, spinner);
  RunTagSearchRound(selection, &display);
  inRound_ = false;
  // A search the user could only stop between back-to-back boxes would hold the window.
  if (display.EndsRound() && TagSearchRunningFlag() != 0) {
    StopTagSearch();
    LogNotice(FormatText(kPortLostMessage, PortName().c_str()));
  }
}

void CTabFindTags::SelectAllProtocols() {
  UpdateData(true);
  for (std::size_t slot = 0; slot < kAllGroups.size(); ++slot) {
    enabled_.at(slot) = enabled_.at(kSelectAllSlot);
  }
  UpdateData(false);
}

void CTabFindTags::HideGroup(const SearchGroup& group) {
  for (const int id : {group.count, group.list, group.listLabel, group.countLabel, group.group,
                       group.enable, group.indicator}) {
    ShowControl(id, false);
  }
}

void StopTagSearchPage() {
  if (g_pFindTagsPage != nullptr) g_pFindTagsPage->StopTagSearch();
}

void HideBrisaSearchGroup() {
  if (g_pFindTagsPage != nullptr) g_pFindTagsPage->HideGroup(kBrisaGroup);
}

void HideEpcSearchGroup() {
  if (g_pFindTagsPage != nullptr) g_pFindTagsPage->HideGroup(kEpcGroup);
}

}  // namespace corvex::gui
