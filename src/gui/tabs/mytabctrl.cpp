/*
 * Stacks the eight protocol pages under a tab bar and, when a left click changes the tab, runs the
 * page hooks through a PageEvents object. ClickTabBar passes the press to OnLButtonDown. That
 * method switches the stack, raises the protocol-changed flag, calls the entered hooks and records
 * the page as last shown in page_kind's shared table. One index serves the bar, the stack and
 * pages_, so InsertItem has to add tabs in PageKind order. Init adds the pages to the stack, so it
 * has to run before a click can show one.
 */
#include "tabs/mytabctrl.h"

#include <QFrame>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "pages/tab14443a.h"
#include "pages/tab14443b.h"
#include "pages/tab15693.h"
#include "pages/tabfelica.h"
#include "pages/tabfindtags.h"
#include "pages/tabnfc.h"
#include "pages/tabregisters.h"
#include "pages/tabtest.h"
#include "protocols/protocol_gate.h"
#include "tabs/page_events.h"

namespace corvex::gui {
namespace {

// One PageEvents for every host that never calls SetPageEvents; as a function-local static it
// lives until the program ends.
PageEvents& DefaultPageEvents() {
  static PageEvents events;
  return events;
}

}  // namespace

// Tells the host after the bar has moved its selection to the tab under a left click.
class CMyTabCtrl::ClickTabBar final : public QTabBar {
 public:
  ClickTabBar(CMyTabCtrl& host) : QTabBar(&host), host_(host) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QTabBar::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) host_.OnLButtonDown();
  }

 private:
  CMyTabCtrl& host_;
};

CMyTabCtrl::CMyTabCtrl(QWidget* parent)
    : QWidget(parent),
      tabBar_(new ClickTabBar(*this)),
      stack_(new QStackedLayout),
      events_(&DefaultPageEvents()) {
  tabBar_->setExpanding(false);
  tabBar_->setUsesScrollButtons(false);

  auto* pageFrame = new QFrame(this);
  pageFrame->setFrameShape(QFrame::StyledPanel);
  pageFrame->setLayout(stack_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabBar_);
  layout->addWidget(pageFrame, 1);

  // The order must match PageKind, since AssignPageIndexes gives kind i the index i; swapping two
  // entries here would run one page's hooks on entering the other.
  pages_ = {new CTab15693(pageFrame),  new CTab14443A(pageFrame),   new CTab14443B(pageFrame),
            new CTabFeliCa(pageFrame), new CTabFindTags(pageFrame), new CTabRegisters(pageFrame),
            new CTabNFC(pageFrame),    new CTabTest(pageFrame)};
  detail::AssignPageIndexes();
}

CMyTabCtrl::~CMyTabCtrl() {
  detail::ResetPageIndexes();
  detail::SetLastPageIndex(-1);
}

void CMyTabCtrl::RefreshRegistersIfShown() {
  if (IsPage(currentIndex_, PageKind::kRegisters)) events_->RefreshRegisters();
}

void CMyTabCtrl::InsertItem(int index, const QString& text) { tabBar_->insertTab(index, text); }

Dialog* CMyTabCtrl::Page(int index) const {
  return index >= 0 && index < kPageCount ? pages_.at(static_cast<std::size_t>(index)) : nullptr;
}

// Qt::Widget embeds each page as a child instead of a top-level window.
void CMyTabCtrl::Init() {
  currentIndex_ = 0;
  for (Dialog* page : pages_) {
    page->setWindowFlags(Qt::Widget);
    page->Create();
    stack_->addWidget(page);
  }
  stack_->setCurrentIndex(0);
}

void CMyTabCtrl::OnLButtonDown() {
  const int focused = tabBar_->currentIndex();
  // A click on the tab already shown changes nothing, and -1 means the bar has no tab.
  if (focused == currentIndex_ || focused < 0) return;
  // LastPageIndex holds the page the previous switch entered, so a search left running on the
  // kFindTags page is stopped before it is left.
  if (IsPage(LastPageIndex(), PageKind::kFindTags)) events_->StopTagSearch();
  currentIndex_ = focused;
  stack_->setCurrentIndex(currentIndex_);
  Page(currentIndex_)->setFocus();
  SetProtocolChangedFlag(1);
  NotifyPageEntered();
  if (IsPage(currentIndex_, PageKind::kRegisters)) events_->RefreshRegisters();
  detail::SetLastPageIndex(currentIndex_);
}

void CMyTabCtrl::NotifyPageEntered() {
  const int page = currentIndex_;
  if (IsPage(page, PageKind::k14443A)) events_->Reset14443A();
  if (IsPage(page, PageKind::k14443B)) events_->Reset14443B();
  if (IsPage(page, PageKind::kFeliCa)) events_->ResetFeliCa();
  if (NfcProtocolActiveFlag() != 0 &&
      (IsPage(page, PageKind::k15693) || IsPage(page, PageKind::k14443A) ||
       IsPage(page, PageKind::k14443B))) {
    events_->NfcLeaveToIso();
    SetNfcProtocolActiveFlag(0);
  }
  if (IsPage(page, PageKind::kFeliCa)) {
    events_->ResetFeliCa();
    events_->NfcPrepareForFeliCa();
  }
  if (IsPage(page, PageKind::kFindTags)) {
    events_->HideBrisaSearchGroup();
    events_->HideEpcSearchGroup();
  }
  if (IsPage(page, PageKind::kTest)) events_->HideTestPageExtras();
  if (IsPage(page, PageKind::kNfc)) events_->NfcPageEntered();
}

}  // namespace corvex::gui
