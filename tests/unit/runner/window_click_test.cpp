// "moveto": the pointer's path and the click into the sibling window.
#include "runner/window_click.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "recording_desktop.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Step counts go by straight-line distance in bands, and the cases sit at the band edges: 99
// pixels gives 30 steps, 100 (as 60,80) and 199 give 50, 200 and 399 give 70, and 400 gives 100.
// The path holds both ends, so it has one more point than it has steps.
TEST(PointerPathTest, TakesMoreStepsTheFartherItGoes) {
  const std::pair<ScreenPoint, std::size_t> cases[] = {
      {{99, 0}, 30},  {{60, 80}, 50},  {{0, 199}, 50}, {{200, 0}, 70},
      {{0, 399}, 70}, {{400, 0}, 100}, {{0, 0}, 30},
  };
  for (const auto& [to, steps] : cases) {
    const auto path = PointerPath({0, 0}, to);
    ASSERT_EQ(path.size(), steps + 1) << to.x << "," << to.y;
    EXPECT_EQ(path.front(), (ScreenPoint{0, 0}));
    EXPECT_EQ(path.back(), to);
  }
}

TEST(PointerPathTest, StepsAreEqualAndRoundedToWholePixels) {
  // The distance is about 33.5 pixels, so there are 30 steps of 1 pixel right and 0.5 down. Step 1
  // lands on 10.5, rounded to 11, and step 3 lands on 11.5, rounded to 12.
  const auto path = PointerPath({10, 10}, {40, 25});
  ASSERT_EQ(path.size(), 31U);
  // One pixel to the right per step, half a pixel down: rounded half up.
  EXPECT_EQ(path[1], (ScreenPoint{11, 11}));
  EXPECT_EQ(path[2], (ScreenPoint{12, 11}));
  EXPECT_EQ(path[3], (ScreenPoint{13, 12}));
  EXPECT_EQ(path[29], (ScreenPoint{39, 25}));
}

// The target is the window's corner (300,200) plus the offset (25,40). The path starts at the
// current pointer, and the click comes once, at the target.
TEST(ClickIntoSiblingWindowTest, ClicksAtTheOffsetFromTheWindowsCorner) {
  testing::RecordingDesktop desktop;
  desktop.windows["QOR EVM Control"] = {300, 200};
  desktop.pointer = ScreenPoint{320, 230};
  ClickIntoSiblingWindow(desktop, {25, 40});
  ASSERT_EQ(desktop.moves.size(), 31U);
  EXPECT_EQ(desktop.moves.front(), (ScreenPoint{320, 230}));
  EXPECT_EQ(desktop.moves.back(), (ScreenPoint{325, 240}));
  EXPECT_THAT(desktop.clicks, ElementsAre(ScreenPoint{325, 240}));
}

TEST(ClickIntoSiblingWindowTest, WithoutTheWindowNothingHappens) {
  testing::RecordingDesktop desktop;
  // The window is found only by its exact title, so a title that merely starts with it does not
  // count.
  desktop.windows["QOR EVM Control - old"] = {300, 200};
  ClickIntoSiblingWindow(desktop, {25, 40});
  EXPECT_THAT(desktop.moves, IsEmpty());
  EXPECT_THAT(desktop.clicks, IsEmpty());
}

TEST(ClickIntoSiblingWindowTest, APointerOffTheScreenJumpsToTheTarget) {
  testing::RecordingDesktop desktop;
  desktop.windows["QOR EVM Control"] = {0, 0};
  desktop.pointer.reset();
  ClickIntoSiblingWindow(desktop, {5, 6});
  EXPECT_EQ(desktop.moves.back(), (ScreenPoint{5, 6}));
  EXPECT_THAT(desktop.clicks, ElementsAre(ScreenPoint{5, 6}));
}

}  // namespace
}  // namespace corvex
