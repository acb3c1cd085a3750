// The tab host: the eight pages stacked under one tab row. Only a mouse click switches pages;
// the keyboard moves the highlight alone. A switch tells the pages left and entered.
#pragma once

#include <QTabBar>
#include <QWidget>
#include <array>

#include "tabs/page_kind.h"

class QStackedLayout;

namespace corvex::gui {

class Dialog;
class PageEvents;

class CMyTabCtrl final : public QWidget {
  Q_OBJECT

 public:
  explicit CMyTabCtrl(QWidget* parent);
  ~CMyTabCtrl() override;

  void InsertItem(int index, const QString& text);
  // Creates the pages' windows and shows the first page.
  void Init();

  [[nodiscard]] int CurrentIndex() const { return currentIndex_; }
  [[nodiscard]] Dialog* Page(int index) const;
  [[nodiscard]] QTabBar* TabBar() const { return tabBar_; }

  // Whom a switch notifies (not owned); the default runs the pages' hooks.
  void SetPageEvents(PageEvents& events) { events_ = &events; }

  // Re-reads the register page when it is the page shown.
  void RefreshRegistersIfShown();

 private:
  class ClickTabBar;

  void OnLButtonDown();
  void NotifyPageEntered();

  QTabBar* tabBar_;
  QStackedLayout* stack_;
  std::array<Dialog*, kPageCount> pages_{};
  int currentIndex_ = 0;
  PageEvents* events_;
};

}  // namespace corvex::gui
