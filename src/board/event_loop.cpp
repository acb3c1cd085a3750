#include "event_loop.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace corvex::board {

EventLoop::End EventLoop::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({signals_.Fd(), POLLIN, 0});
    for (const Served& served : served_) {
      const short events = POLLIN | (served.pty->HasUnsent() ? POLLOUT : 0);
      fds.push_back({served.pty->MasterFd(), events, 0});
    }
    const int timeoutMs = WaitTimeoutMs(Clock::now());
    if (poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "corvex-board: poll: " << std::strerror(errno) << std::endl;
      return End::kFailed;
    }
    if ((fds[0].revents & POLLIN) != 0 && signals_.Take() != 0) return End::kStopped;
    const TimePoint now = Clock::now();
    for (std::size_t i = 0; i < served_.size(); ++i) Serve(served_[i], fds[i + 1].revents, now);
    for (const Served& served : served_) {
      if (served.board->Finished() && !served.pty->HasUnsent()) return End::kFinished;
    }
  }
}

// poll counts whole milliseconds; rounding up may wake a deadline up to 1 ms late, never early
// (an early wake would spin). Paced output catches up by sending all characters due by then.
int EventLoop::WaitTimeoutMs(TimePoint now) const {
  std::optional<TimePoint> next;
  for (const Served& served : served_) {
    const auto deadline = served.board->NextDeadline();
    if (deadline && (!next || *deadline < *next)) next = deadline;
  }
  if (!next) return -1;
  if (*next <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
  return static_cast<int>(wait.count());
}

void EventLoop::Serve(Served& served, short events, TimePoint now) {
  Board& board = *served.board;
  Pty& pty = *served.pty;
  if ((events & POLLIN) != 0) board.Receive(pty.ReadAvailable(), now);
  board.Tick(now);
  if ((events & POLLOUT) != 0) pty.Flush();
  const std::string out = board.TakeOutput(now);
  if (!out.empty() && pty.Send(out) > 0) {
    std::cerr << board.Name() << ": nobody reads the port; output dropped" << std::endl;
  }
}

}  // namespace corvex::board
