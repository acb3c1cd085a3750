// The GUI's own dialogs for the core: the self-closing "Info" box and the file chooser's filter.
#include "shell/gui_shell.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

namespace corvex {
namespace {

// Acts on the next modal box as soon as it is on screen.
void WhenBoxShows(std::function<void(QMessageBox&)> act) {
  // The timer is created on the heap and outlives this call, because the box only appears later,
  // inside the modal loop that the caller's PresentInfo runs. It polls from that loop's event
  // processing and frees itself with deleteLater once it has acted.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A tick before the box is visible, or while some other kind of modal widget is active, does
    // nothing and waits for the next 5 ms tick.
    if (box == nullptr || !box->isVisible()) return;
    // The timer stops before `act` runs, so a click that spins the event loop cannot fire the
    // action a second time.
    poll->stop();
    poll->deleteLater();
    act(*box);
  });
  poll->start(5);
}

TEST(InfoBoxTest, ClosesItselfAsOkOnceItsDelayHasPassed) {
  gui::ModalBoxPresenter presenter;
  QString caption;
  WhenBoxShows([&](QMessageBox& box) { caption = box.windowTitle(); });
  // The 50 ms delay ends the box by itself with kOk, since the action only reads the caption and
  // clicks nothing.
  EXPECT_EQ(presenter.PresentInfo("Watch the board", 50), BoxAnswer::kOk);
  EXPECT_EQ(caption, "Info");
}

TEST(InfoBoxTest, CancelAnswersBeforeTheDelay) {
  gui::ModalBoxPresenter presenter;
  QString text;
  WhenBoxShows([&](QMessageBox& box) {
    text = box.text();
    box.button(QMessageBox::Cancel)->click();
  });
  // A 60000 ms delay lies far beyond the click, so kCancel can only come from the Cancel button.
  // The text is compared as given, with its newline, leading spaces and '+'.
  EXPECT_EQ(presenter.PresentInfo("Step 2\n   +then this", 60000), BoxAnswer::kCancel);
  EXPECT_EQ(text, "Step 2\n   +then this");
}

TEST(InfoBoxTest, OpensWhereTheUserLeftTheLastOne) {
  gui::ModalBoxPresenter presenter;
  WhenBoxShows([](QMessageBox& box) {
    box.move(140, 90);
    box.button(QMessageBox::Ok)->click();
  });
  // With std::nullopt the box has no delay, so only the Ok click ends it.
  EXPECT_EQ(presenter.PresentInfo("First", std::nullopt), BoxAnswer::kOk);
  QPoint shownAt;
  WhenBoxShows([&](QMessageBox& box) {
    shownAt = box.pos();
    box.button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(presenter.PresentInfo("Second", std::nullopt), BoxAnswer::kOk);
  // The second box opens at (140, 90), where the first one was moved, so the presenter keeps the
  // last position across calls.
  EXPECT_EQ(shownAt, QPoint(140, 90));
}

TEST(QtFileFilterTest, KeepsTheNamesOfTheChoices) {
  // The input holds name|pattern pairs ended by "||", and only the names are kept, joined by ";;".
  // For example, "Test Program (*.tp)|*.tp|All Files (*.*)|*.*||" gives the two names joined.
  EXPECT_EQ(gui::QtFileFilter("Test Program (*.tp)|*.tp|All Files (*.*)|*.*||"),
            "Test Program (*.tp);;All Files (*.*)");
  EXPECT_EQ(gui::QtFileFilter("Patterns (*.tpat)|*.tpat||"), "Patterns (*.tpat)");
  EXPECT_EQ(gui::QtFileFilter(""), "");
}

}  // namespace
}  // namespace corvex
