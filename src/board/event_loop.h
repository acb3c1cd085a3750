// Serves any number of boards, each on its own pty, in one thread: waits for host input,
// silence deadlines and due output of all of them at once, until a stop signal arrives or a
// board has finished.
#pragma once

#include <optional>
#include <vector>

#include "board.h"
#include "pty.h"
#include "signal_watch.h"

namespace corvex::board {

class EventLoop {
 public:
  enum class End { kStopped, kFinished, kDiverged, kFailed };

  explicit EventLoop(const SignalWatch& signals) : signals_(signals) {}

  void Add(Board& board, Pty& pty) { served_.push_back({&board, &pty, false}); }

  // kStopped after SIGINT/SIGTERM; kFinished when a board is done (--exit-after), or every
  // replaying board has played its recording and its host has closed the port; kDiverged when a
  // host wrote what a board's recording does not hold (the board has said so); kFailed when
  // waiting itself failed (reported on stderr).
  End Run();

 private:
  struct Served {
    Board* board;
    Pty* pty;
    bool hostGone = false;  // a replaying board's host closed the port after the last event
  };

  // How long to wait from `now` for the next deadline of any board; nullopt: none is pending.
  [[nodiscard]] std::optional<Duration> WaitTime(TimePoint now) const;
  static void Serve(Served& served, short events, TimePoint now);
  [[nodiscard]] std::optional<End> Ended() const;

  const SignalWatch& signals_;
  std::vector<Served> served_;
};

}  // namespace corvex::board
