#include "event_loop.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>

namespace corvex::board {

EventLoop::End EventLoop::Run() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({signals_.Fd(), POLLIN, 0});
    for (const Served& served : served_) {
      const short events = POLLIN | (served.pty->HasUnsent() ? POLLOUT : 0);
      // A port whose host has gone would report its hang-up on every turn.
      fds.push_back({served.hostGone ? -1 : served.pty->MasterFd(), events, 0});
    }
    const auto wait = WaitTime(Clock::now());
    timespec timeout{};
    if (wait) {
      const auto seconds = std::chrono::floor<std::chrono::seconds>(*wait);
      timeout.tv_sec = static_cast<time_t>(seconds.count());
      timeout.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(*wait - seconds).count());
    }
    if (ppoll(fds.data(), fds.size(), wait ? &timeout : nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      std::cerr << "corvex-board: ppoll: " << std::strerror(errno) << std::endl;
      return End::kFailed;
    }
    if ((fds[0].revents & POLLIN) != 0 && signals_.Take() != 0) return End::kStopped;
    const TimePoint now = Clock::now();
    for (std::size_t i = 0; i < served_.size(); ++i) Serve(served_[i], fds[i + 1].revents, now);
    if (const auto end = Ended()) return *end;
  }
}

std::optional<EventLoop::End> EventLoop::Ended() const {
  bool replaying = false;
  bool allReplayed = true;
  for (const Served& served : served_) {
    if (served.board->Finished() && !served.pty->HasUnsent()) return End::kFinished;
    const ReplayPlayer* replay = served.board->Replay();
    if (replay == nullptr) continue;
    if (replay->Diverged()) return End::kDiverged;
    replaying = true;
    allReplayed = allReplayed && served.hostGone;
  }
  if (replaying && allReplayed) return End::kFinished;
  return std::nullopt;
}

// To the nanosecond: a paced character takes 86.8 us, and waits rounded up to whole
// milliseconds made short exchanges on a paced line half as fast again as the line.
std::optional<Duration> EventLoop::WaitTime(TimePoint now) const {
  std::optional<TimePoint> next;
  for (const Served& served : served_) {
    const auto deadline = served.board->NextDeadline();
    if (deadline && (!next || *deadline < *next)) next = deadline;
  }
  if (!next) return std::nullopt;
  return *next <= now ? Duration::zero() : *next - now;
}

void EventLoop::Serve(Served& served, short events, TimePoint now) {
  Board& board = *served.board;
  Pty& pty = *served.pty;
  if ((events & POLLIN) != 0) board.Receive(pty.ReadAvailable(), now);
  if ((events & POLLHUP) != 0 && pty.SlaveReleased()) served.hostGone = true;
  board.Tick(now);
  if ((events & POLLOUT) != 0) pty.Flush();
  const std::string out = board.TakeOutput(now);
  if (!out.empty() && pty.Send(out) > 0) {
    std::cerr << board.Name() << ": nobody reads the port; output dropped" << std::endl;
  }
  // Once the recording is played out, the port's hang-up tells when the host has closed it.
  if (board.ReplayPlayed() && !pty.HasUnsent()) pty.ReleaseSlave();
}

}  // namespace corvex::board
