#include "log/time_stamp.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace corvex {

std::string FormatTimeStamp(int hour, int minute, int second, int millisecond) {
  // Room for out-of-range fields too, so a bad clock reading can never cut the text short.
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), kTimeStampFormat, hour, minute, second, millisecond);
  return text.data();
}

std::string CurrentTimeStamp() {
  using std::chrono::system_clock;
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto millisecond = std::chrono::duration_cast<std::chrono::milliseconds>(
                               now.time_since_epoch() % std::chrono::seconds(1))
                               .count();
  std::tm local{};
  localtime_r(&seconds, &local);
  return FormatTimeStamp(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millisecond));
}

}  // namespace corvex
