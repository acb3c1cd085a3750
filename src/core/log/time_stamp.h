// The time stamp that starts every log line: local time of day with milliseconds, no date.
#pragma once

#include <string>

namespace corvex {

inline constexpr const char* kTimeStampFormat = "%2.2d:%2.2d:%2.2d.%3.3d";

// "09:05:03.042" for 9, 5, 3, 42.
std::string FormatTimeStamp(int hour, int minute, int second, int millisecond);

// The local time now, formatted as FormatTimeStamp does.
std::string CurrentTimeStamp();

}  // namespace corvex
