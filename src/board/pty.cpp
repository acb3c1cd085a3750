/*
 * Opens a raw pseudo-terminal pair and moves characters through its master side without blocking.
 * Open makes the master non-blocking, opens the slave and puts both ends into raw mode at 115200.
 * ReadAvailable drains what the master holds. Send buffers up to kMaxUnsent characters in unsent_,
 * and Flush writes as much as the master accepts, keeping the rest for a later Flush. The board
 * holds its own slave descriptor until ReleaseSlave; WaitUntilRead polls that descriptor.
 */
#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace corvex::board {
namespace {

std::string SystemError(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

std::optional<Pty> Pty::Open(std::string& error) {
  // O_NONBLOCK on the master lets ReadAvailable and Flush stop when nothing more can move instead
  // of blocking.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) {
    error = SystemError("posix_openpt");
    return std::nullopt;
  }
  std::array<char, 128> name{};
  if (grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name.data(), name.size()) != 0) {
    error = SystemError("cannot unlock the pseudo-terminal");
    close(master);
    return std::nullopt;
  }
  const int slave = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    error = SystemError(std::string("open ") + name.data());
    close(master);
    return std::nullopt;
  }
  // Constructed before raw mode is set, so the failure return below still closes both descriptors
  // through the destructor.
  Pty pty(master, slave, name.data());
  if (!MakeRaw(slave) || !MakeRaw(master)) {
    error = SystemError("cannot set raw mode");
    return std::nullopt;
  }
  return pty;
}

Pty::Pty(int masterFd, int slaveFd, std::string slavePath)
    : masterFd_(masterFd), slaveFd_(slaveFd), slavePath_(std::move(slavePath)) {}

Pty::Pty(Pty&& other) noexcept
    : masterFd_(std::exchange(other.masterFd_, -1)),
      slaveFd_(std::exchange(other.slaveFd_, -1)),
      slavePath_(std::move(other.slavePath_)),
      unsent_(std::move(other.unsent_)) {}

Pty& Pty::operator=(Pty&& other) noexcept {
  if (this != &other) {
    Close();
    masterFd_ = std::exchange(other.masterFd_, -1);
    slaveFd_ = std::exchange(other.slaveFd_, -1);
    slavePath_ = std::move(other.slavePath_);
    unsent_ = std::move(other.unsent_);
  }
  return *this;
}

Pty::~Pty() { Close(); }

void Pty::Close() {
  if (masterFd_ >= 0) close(masterFd_);
  if (slaveFd_ >= 0) close(slaveFd_);
  masterFd_ = -1;
  slaveFd_ = -1;
}

// NOLINTNEXTLINE(readability-make-member-function-const): consumes the pty's input
std::string Pty::ReadAvailable() {
  std::string chars;
  std::array<char, 4096> buffer{};
  for (;;) {
    // Reading continues until the non-blocking master has nothing left; any result other than data
    // or EINTR ends the loop with what was gathered so far.
    const ssize_t count = read(masterFd_, buffer.data(), buffer.size());
    if (count > 0) {
      chars.append(buffer.data(), static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return chars;
  }
}

std::size_t Pty::Send(std::string_view chars) {
  // The min keeps room from wrapping around if unsent_ is already over the limit. The return value
  // is what did not fit: with 10 characters of room and a 25-character text, 15 is returned.
  const std::size_t room = kMaxUnsent - std::min(kMaxUnsent, unsent_.size());
  const std::size_t taken = std::min(room, chars.size());
  unsent_.append(chars.substr(0, taken));
  Flush();
  return chars.size() - taken;
}

void Pty::Flush() {
  while (!unsent_.empty()) {
    const ssize_t count = write(masterFd_, unsent_.data(), unsent_.size());
    if (count < 0 && errno == EINTR) continue;
    // A zero count or a full master (EAGAIN) leaves the rest in unsent_ for the next Flush.
    if (count <= 0) return;
    unsent_.erase(0, static_cast<std::size_t>(count));
  }
}

void Pty::ReleaseSlave() {
  if (slaveFd_ >= 0) close(slaveFd_);
  slaveFd_ = -1;
}

void Pty::WaitUntilRead(std::chrono::milliseconds limit) const {
  constexpr auto kStep = std::chrono::milliseconds(5);
  // Returns as soon as the slave has no input pending, or after about `limit`, checking every 5
  // ms; a 12 ms limit allows at most three sleeps.
  for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += kStep) {
    // poll rather than FIONREAD: it also counts characters the kernel has not yet moved from
    // the master's side into the slave's input queue.
    pollfd pending{slaveFd_, POLLIN, 0};
    // After ReleaseSlave the descriptor is -1, which poll ignores and reports as 0, so the wait
    // ends at once; a poll error also ends it.
    if (poll(&pending, 1, 0) <= 0) return;
    std::this_thread::sleep_for(kStep);
  }
}

}  // namespace corvex::board
