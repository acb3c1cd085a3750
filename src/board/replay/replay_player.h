// Answers a host from a recording instead of from the board's model: each text the host writes
// is checked against the recorded writes, and gets the reads recorded after the write it matched,
// at their recorded distance from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "replay/recording.h"

namespace corvex::board {

class ReplayPlayer {
 public:
  enum class Order {
    kStrict,     // each text must be the next recorded write
    kByContent,  // a text gets the reads of a recorded write equal to it, wherever it stands
  };

  // Characters for the host and when they are due.
  struct Output {
    std::string text;
    TimePoint due;
  };

  ReplayPlayer(Recording recording, Order order);

  // The reads recorded before the first write, timed from `now` as the recording's start.
  std::vector<Output> Start(TimePoint now);
  [[nodiscard]] bool Started() const { return started_; }

  // A text the host wrote, complete at `now`: the reads to send for it. A text that matches no
  // recorded write stops the replay (Diverged); texts after that get nothing.
  std::vector<Output> Take(std::string_view text, TimePoint now);

  [[nodiscard]] bool Diverged() const { return !divergence_.empty(); }
  // "replay diverged at event N: expected WRITE, got TEXT", N being the line of the recorded write
  // in the file; empty while the replay holds.
  [[nodiscard]] const std::string& Divergence() const { return divergence_; }

  // Every recorded event has been played: every write came and its reads were handed over.
  [[nodiscard]] bool Done() const { return played_ == events_.size(); }

  // 0 when every recorded write came and matched, else 1.
  [[nodiscard]] int ExitStatus() const { return Done() && !Diverged() ? 0 : 1; }

  // "replayed N of M events".
  [[nodiscard]] std::string Summary() const;

 private:
  // The write a text (part of it from `offset`) is taken against; nullopt when there is none.
  [[nodiscard]] std::optional<std::size_t> Candidate(std::string_view text) const;
  [[nodiscard]] std::optional<std::size_t> NextUnplayedWrite() const;
  // Marks events [first, end) played and returns the reads among them, timed from `anchor`
  // standing for the recorded time `anchorMs`.
  std::vector<Output> Play(std::size_t first, std::size_t end, TimePoint anchor, long anchorMs);
  [[nodiscard]] std::size_t SegmentEnd(std::size_t write) const;
  void Diverge(std::optional<std::size_t> expected, std::string_view got);

  std::vector<RecordedEvent> events_;
  Order order_;
  std::vector<bool> isPlayed_;
  std::size_t played_ = 0;
  bool started_ = false;
  // A write the host has sent part of (two texts in one write): which, and how much came.
  std::optional<std::size_t> partial_;
  std::size_t offset_ = 0;
  std::string divergence_;
};

}  // namespace corvex::board
