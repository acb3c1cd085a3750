// The wait cursor's timing, on a clock the test moves.
#include "shell/busy_cursor.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <chrono>

namespace corvex {
namespace {

using namespace std::chrono_literals;

// Each test starts with `now` at the clock's epoch and moves it by hand, so every call to Wait
// sees exactly the elapsed time the test chose.
class BusyCursorTest : public ::testing::Test {
 protected:
  BusyCursorTest() {
    QObject::connect(&busy, &gui::BusyCursor::shown, [this] { ++shownCount; });
  }

  static bool WaitCursorShown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
  }

  gui::BusyCursor::Clock::time_point now;
  // `now` is declared above `busy`, so it is already initialised when the clock lambda is built.
  gui::BusyCursor busy{[this] { return now; }};
  int shownCount = 0;
};

TEST_F(BusyCursorTest, AppearsOnceAnExchangeHasLasted200MsAndGoesWhenItEnds) {
  busy.Start();
  now += 199ms;
  busy.Wait();
  EXPECT_FALSE(WaitCursorShown());
  // At exactly 200 ms the cursor appears: 199 ms is below the threshold and 200 ms is not.
  now += 1ms;
  busy.Wait();
  EXPECT_TRUE(WaitCursorShown());
  now += 500ms;
  busy.Wait();
  // The Wait at 700 ms leaves the cursor up without emitting `shown` a second time.
  EXPECT_EQ(shownCount, 1);
  busy.End();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, AQuickExchangeOrATickOutsideAnyExchangeShowsNothing) {
  busy.Start();
  now += 150ms;
  busy.Wait();
  busy.End();
  // This Wait comes after End with no Start, so it falls outside any exchange.
  now += 1s;
  busy.Wait();
  busy.End();
  EXPECT_EQ(shownCount, 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace corvex
