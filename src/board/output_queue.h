// Replies on their way to the host. Applies the fault options and the line pacing with
// deadlines rather than sleeps, so a slow reply of one board never holds up another.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "clock.h"
#include "fault_options.h"

namespace corvex::board {

class OutputQueue {
 public:
  // One character of 8N1 is 10 bits; at 115200 bit/s that is 86.806 us (rounded up, so the
  // pacing is never faster than the line).
  static constexpr Duration kCharTime = std::chrono::nanoseconds(86806);

  enum class Fate { kQueued, kDropped, kGarbled };

  explicit OutputQueue(FaultOptions faults) : faults_(faults) {}

  // Queues one reply (its line end included) that was produced at `now`.
  Fate Push(std::string reply, TimePoint now);

  // The characters that may leave by `now`, taken off the queue.
  std::string TakeDue(TimePoint now);

  // When TakeDue will next have characters; nullopt when the queue is empty.
  [[nodiscard]] std::optional<TimePoint> NextDue() const;

  [[nodiscard]] bool Empty() const { return pieces_.empty(); }

 private:
  struct Piece {
    std::string text;
    TimePoint notBefore;
    Duration gapAfterPrevious{};  // the pause of a split reply, counted from its first half
  };

  [[nodiscard]] TimePoint StartOf(const Piece& piece) const;

  FaultOptions faults_;
  std::deque<Piece> pieces_;
  long replies_ = 0;
  TimePoint previousDone_{};  // when the last piece had fully left
  TimePoint lineFreeAt_{};    // with pacing: when the line can start the next character
};

}  // namespace corvex::board
