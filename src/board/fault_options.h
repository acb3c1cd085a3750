// Line faults a board can be told to simulate, so hosts can be tested against lost, late,
// broken and slow replies.
#pragma once

#include <chrono>
#include <optional>

namespace corvex::board {

struct FaultOptions {
  int dropEvery = 0;                   // every Nth reply is not sent (0: never)
  int garbleEvery = 0;                 // every Nth reply has its characters corrupted (0: never)
  std::chrono::milliseconds delay{0};  // each reply leaves this much later
  std::optional<std::chrono::milliseconds> splitGap{};  // each reply leaves in two pieces
  bool baudPacing = false;  // characters leave no faster than a 115200 bit/s 8N1 line
};

}  // namespace corvex::board
