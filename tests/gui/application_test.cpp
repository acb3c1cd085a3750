// The window's application object: an exception that a handler lets through is shown in a box,
// and the window goes on taking events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "app/corvex_application.h"
#include "core_reset.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;

// Throws what it was given from its event handler, as a page's handler might. The exception
// reaches the event loop through no toolkit code but the dispatch itself: unwinding through
// the toolkit's input handling would leak what it holds, which the sanitizers report.
class ThrowingObject : public QObject {
 public:
  explicit ThrowingObject(std::function<void()> toss) : toss_(std::move(toss)) {}

  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    toss_();
    return true;
  }

 private:
  std::function<void()> toss_;
};

TEST(CorvexApplicationTest, AnExceptionFromAHandlerIsShownAndTheNextClickStillWorks) {
  const testing::TempDir dir;
  ResetCore();
  testing::RecordingShell shell;
  int thrown = 0;
  ThrowingObject handler([&thrown] {
    ++thrown;
    if (thrown == 1) throw std::bad_alloc();
    if (thrown == 2) throw std::runtime_error("a broken promise");
    throw 3;
  });
  for (int delivery = 0; delivery < 3; ++delivery) {
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&handler, &event));
  }
  EXPECT_EQ(thrown, 3);
  EXPECT_THAT(
      shell.BoxTexts(),
      ElementsAre("Unexpected error: std::bad_alloc. What was under way did not finish.",
                  "Unexpected error: a broken promise. What was under way did not finish.",
                  "Unexpected error: an exception of unknown type. What was under way did not "
                  "finish."));

  QPushButton button("Run TP");
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "the window goes on taking events";
  ResetCore();
}

}  // namespace
}  // namespace corvex
