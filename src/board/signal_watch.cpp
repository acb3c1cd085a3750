/*
 * Turns SIGINT and SIGTERM into reads on a signalfd. Open blocks both signals with sigprocmask and
 * opens a non-blocking descriptor for them; the owning object closes it on destruction, and Take
 * reads one signal at a time.
 */
#include "signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace corvex::board {

std::optional<SignalWatch> SignalWatch::Open(std::string& error) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The signals are blocked first, because otherwise their default action would run and they would
  // never reach the descriptor.
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    error = std::string("sigprocmask: ") + std::strerror(errno);
    return std::nullopt;
  }
  const int fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("signalfd: ") + std::strerror(errno);
    return std::nullopt;
  }
  return SignalWatch(fd);
}

// The moved-from object is left holding -1, so its destructor closes nothing.
SignalWatch::SignalWatch(SignalWatch&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SignalWatch::~SignalWatch() {
  if (fd_ >= 0) close(fd_);
}

int SignalWatch::Take() const {
  signalfd_siginfo info{};
  // With SFD_NONBLOCK an empty queue makes read fail instead of waiting, and that comes back as 0,
  // as does a short read.
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace corvex::board
