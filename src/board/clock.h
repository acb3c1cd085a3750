// The one clock the board runs on. Every timed part takes the current time as an argument
// instead of reading the clock itself, so tests drive time by hand.
#pragma once

#include <chrono>

namespace corvex::board {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

}  // namespace corvex::board
