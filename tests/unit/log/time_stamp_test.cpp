/*
 * Checks the time stamp used by the log. FormatTimeStamp zero-pads each field to a fixed width as
 * hh:mm:ss.mmm, and CurrentTimeStamp gives a valid 24-hour time in that form.
 */
#include "log/time_stamp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace corvex {
namespace {

struct StampCase {
  int hour, minute, second, millisecond;
  const char* expected;
};

TEST(TimeStampTest, PadsEveryFieldToItsWidth) {
  // Covers both ends of each range and single-digit values; for example 5 ms becomes "005".
  const std::vector<StampCase> cases = {
      {9, 5, 3, 42, "09:05:03.042"},
      {0, 0, 0, 0, "00:00:00.000"},
      {23, 59, 59, 999, "23:59:59.999"},
      {12, 30, 7, 5, "12:30:07.005"},
  };
  for (const StampCase& c : cases) {
    EXPECT_EQ(FormatTimeStamp(c.hour, c.minute, c.second, c.millisecond), c.expected);
  }
}

TEST(TimeStampTest, ClockGivesTimeOfDayWithMilliseconds) {
  // The pattern limits hours to 00–23 and minutes and seconds to 00–59 without fixing a time, so
  // it passes whenever it runs.
  EXPECT_THAT(CurrentTimeStamp(),
              ::testing::MatchesRegex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}"));
}

}  // namespace
}  // namespace corvex
