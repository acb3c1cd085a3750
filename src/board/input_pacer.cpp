/*
 * Models the line's timing with two time points: lineFreeAt_ is when the last pushed character has
 * finished, and firstArrival_ is when the oldest pending one lands.
 */
#include "input_pacer.h"

#include <algorithm>

#include "output_queue.h"

namespace corvex::board {

void InputPacer::Push(std::string_view chars, TimePoint now) {
  if (chars.empty()) return;
  const TimePoint start = std::max(now, lineFreeAt_);
  // The first character lands one character time after the line is free; characters pushed while
  // others are pending keep the existing first arrival and queue behind them.
  if (pending_.empty()) firstArrival_ = start + OutputQueue::kCharTime;
  pending_.append(chars);
  lineFreeAt_ = start + static_cast<long>(chars.size()) * OutputQueue::kCharTime;
}

std::string InputPacer::TakeArrived(TimePoint now, TimePoint& lastArrival) {
  if (pending_.empty() || now < firstArrival_) return {};
  // Example: at firstArrival_ plus 2.5 character times, two whole steps plus the character at
  // firstArrival_ make 3; lastArrival is then firstArrival_ plus 2 steps, and the next arrival is
  // plus 3.
  const auto arrived = std::min<std::size_t>(
      pending_.size(),
      static_cast<std::size_t>((now - firstArrival_) / OutputQueue::kCharTime) + 1);
  lastArrival = firstArrival_ + static_cast<long>(arrived - 1) * OutputQueue::kCharTime;
  std::string taken = pending_.substr(0, arrived);
  pending_.erase(0, arrived);
  firstArrival_ = lastArrival + OutputQueue::kCharTime;
  return taken;
}

std::optional<TimePoint> InputPacer::NextArrival() const {
  if (pending_.empty()) return std::nullopt;
  return firstArrival_;
}

}  // namespace corvex::board
