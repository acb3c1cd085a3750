// GUI tests run real widgets, under the window's own application object; without a display
// they use Qt's offscreen platform.
#include <gtest/gtest.h>

#include "app/corvex_application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  corvex::gui::CorvexApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
