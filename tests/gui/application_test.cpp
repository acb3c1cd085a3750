// The window's application object: an exception that a handler lets through is shown in a box,
// and the window goes on taking events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <new>
#include <stdexcept>

#include "app/corvex_application.h"
#include "core_state.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;

TEST(CorvexApplicationTest, AnExceptionFromAClickIsShownAndTheNextClickStillWorks) {
  const testing::TempDir dir;
  testing::ResetCoreState();
  testing::RecordingShell shell;
  QPushButton button("Run TP");
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&clicks] {
    ++clicks;
    if (clicks == 1) throw std::bad_alloc();
    if (clicks == 2) throw std::runtime_error("a broken promise");
    if (clicks == 3) throw 3;
  });
  button.show();
  for (int click = 0; click < 4; ++click) QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 4);
  EXPECT_THAT(
      shell.BoxTexts(),
      ElementsAre("Unexpected error: std::bad_alloc. What was under way did not finish.",
                  "Unexpected error: a broken promise. What was under way did not finish.",
                  "Unexpected error: an exception of unknown type. What was under way did not "
                  "finish."));
  testing::ResetCoreState();
}

}  // namespace
}  // namespace corvex
