/*
 * Holds replies as timed pieces and releases their characters to the caller. Push counts every
 * reply, drops or garbles it by that count, and queues it whole or as two halves. TakeDue works
 * through the queue from the front, releasing each piece once StartOf allows it to begin. With
 * pacing, it releases only characters whose full character time has passed. NextDue tells the
 * caller when calling TakeDue again will yield something. previousDone_ and lineFreeAt_ carry
 * timing from one piece to the next, so pieces leave strictly in order.
 */
#include "output_queue.h"

#include <algorithm>

namespace corvex::board {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// every 0 turns a fault off; every 3 hits replies 3, 6, 9 and so on.
bool IsNth(long count, int every) { return every > 0 && count % every == 0; }

// Line noise: every character but the closing line end has its lowest bit flipped, so the
// brackets and digits a host looks for are all gone.
void Garble(std::string& reply) {
  // A reply that does not end with the line end is garbled whole.
  const std::size_t end = reply.ends_with(kLineEnd) ? reply.size() - kLineEnd.size() : reply.size();
  for (std::size_t i = 0; i < end; ++i) reply[i] = static_cast<char>(reply[i] ^ 0x01);
}

}  // namespace

OutputQueue::Fate OutputQueue::Push(std::string reply, TimePoint now) {
  ++replies_;
  // Dropping is checked first and dropped replies still count. With dropEvery 2 and garbleEvery 3,
  // reply 6 is dropped rather than garbled.
  if (IsNth(replies_, faults_.dropEvery)) return Fate::kDropped;
  const bool garbled = IsNth(replies_, faults_.garbleEvery);
  if (garbled) Garble(reply);
  const TimePoint due = now + faults_.delay;
  // A one-character reply is never split. The second half has the same due time but also waits
  // splitGap after the first half has fully left.
  if (faults_.splitGap && reply.size() > 1) {
    std::string second = reply.substr(reply.size() / 2);
    reply.resize(reply.size() / 2);
    pieces_.push_back({std::move(reply), due});
    pieces_.push_back({std::move(second), due, *faults_.splitGap});
  } else {
    pieces_.push_back({std::move(reply), due});
  }
  return garbled ? Fate::kGarbled : Fate::kQueued;
}

TimePoint OutputQueue::StartOf(const Piece& piece) const {
  TimePoint start = std::max(piece.notBefore, previousDone_ + piece.gapAfterPrevious);
  if (faults_.baudPacing) start = std::max(start, lineFreeAt_);
  return start;
}

std::string OutputQueue::TakeDue(TimePoint now) {
  std::string out;
  while (!pieces_.empty()) {
    Piece& piece = pieces_.front();
    const TimePoint start = StartOf(piece);
    if (now < start) break;
    if (!faults_.baudPacing) {
      out += piece.text;
      // Without pacing, a piece counts as finished at the moment it was taken.
      previousDone_ = now;
      pieces_.pop_front();
      continue;
    }
    // A character may leave once the line has finished sending it.
    const auto sendable = static_cast<std::size_t>((now - start) / kCharTime);
    const std::size_t count = std::min(sendable, piece.text.size());
    out.append(piece.text, 0, count);
    piece.text.erase(0, count);
    // The line stays busy until the last character taken has had its full time, which holds back
    // the rest of the piece and every later piece.
    lineFreeAt_ = start + static_cast<long>(count) * kCharTime;
    if (!piece.text.empty()) break;
    previousDone_ = lineFreeAt_;
    pieces_.pop_front();
  }
  return out;
}

std::optional<TimePoint> OutputQueue::NextDue() const {
  if (pieces_.empty()) return std::nullopt;
  const TimePoint start = StartOf(pieces_.front());
  // With pacing, no character is sendable until one full character time after the start, so the
  // wake-up is set there.
  return faults_.baudPacing ? start + kCharTime : start;
}

}  // namespace corvex::board
