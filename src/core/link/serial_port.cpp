#include "link/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "link/posix_calls.h"

namespace corvex {
namespace {

using Clock = std::chrono::steady_clock;
using detail::Posix;

bool SetRaw115200(int fd) {
  termios settings{};
  if (Posix().tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, B115200) != 0 || cfsetospeed(&settings, B115200) != 0) return false;
  return Posix().tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Milliseconds until `deadline`, rounded up so that poll() never spins on a partial millisecond.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Waits up to `timeoutMs` (-1: no limit) for `events`; nullopt on a line error.
std::optional<bool> WaitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = Posix().poll(&entry, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::nullopt;
    if (ready == 0) return false;
    if ((entry.revents & events) != 0) return true;
    return std::nullopt;  // POLLERR, POLLHUP or POLLNVAL without data
  }
}

}  // namespace

SerialPort SerialPort::Open(const std::string& devicePath) {
  const int fd = Posix().open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  SerialPort port(fd);
  if (Posix().flock(fd, LOCK_EX | LOCK_NB) != 0 || !SetRaw115200(fd) ||
      Posix().ioctl(fd, TIOCEXCL) != 0) {
    port.Close();
    return port;
  }
  // Whatever arrived while no one listened (an answer to an earlier program's last command)
  // belongs to no exchange of ours.
  Posix().tcflush(fd, TCIFLUSH);
  return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      failed_(std::exchange(other.failed_, false)),
      timeouts_(other.timeouts_),
      replyWaitLimit_(other.replyWaitLimit_) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    failed_ = std::exchange(other.failed_, false);
    timeouts_ = other.timeouts_;
    replyWaitLimit_ = other.replyWaitLimit_;
  }
  return *this;
}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  if (fd_ < 0) return;
  // Exclusive mode outlives this descriptor while anyone else holds the terminal open (a
  // virtual board does), so it is handed back before closing.
  Posix().ioctl(fd_, TIOCNXCL);
  Posix().close(fd_);
  fd_ = -1;
  failed_ = false;
}

bool SerialPort::Write(std::string_view text) {
  if (fd_ < 0 || failed_) return false;
  const auto deadline =
      Clock::now() +
      std::chrono::milliseconds(timeouts_.writeMultiplier * static_cast<long long>(text.size()) +
                                timeouts_.writeConstant);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = Posix().write(fd_, text.data() + written, text.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN) {
      failed_ = true;
      return false;
    }
    const auto ready = WaitFor(fd_, POLLOUT, MillisecondsUntil(deadline));
    if (!ready) failed_ = true;
    if (!ready.value_or(false)) return false;
  }
  return true;
}

std::size_t SerialPort::Read(char* buffer, std::size_t size) {
  if (fd_ < 0 || failed_ || size == 0) return 0;
  const TimeoutSet& t = timeouts_;
  const bool totalLimited = t.readMultiplier != 0 || t.readConstant != 0;
  const auto totalDeadline =
      Clock::now() +
      std::chrono::milliseconds(t.readMultiplier * static_cast<long long>(size) + t.readConstant);
  std::optional<Clock::time_point> intervalDeadline;
  std::optional<Clock::time_point> firstCharacterDeadline;
  if (replyWaitLimit_) {
    firstCharacterDeadline = Clock::now() + std::chrono::milliseconds(*replyWaitLimit_);
  }

  std::size_t received = 0;
  while (received < size) {
    int waitMs = -1;
    const auto waitNoLongerThan = [&waitMs](Clock::time_point deadline) {
      const int untilDeadline = MillisecondsUntil(deadline);
      waitMs = waitMs < 0 ? untilDeadline : std::min(waitMs, untilDeadline);
    };
    if (totalLimited) waitNoLongerThan(totalDeadline);
    if (intervalDeadline) waitNoLongerThan(*intervalDeadline);
    if (received == 0 && firstCharacterDeadline) waitNoLongerThan(*firstCharacterDeadline);
    if (waitMs == 0) break;

    const auto ready = WaitFor(fd_, POLLIN, waitMs);
    if (!ready) {
      failed_ = true;
      break;
    }
    if (!*ready) continue;  // the deadlines decide on the next turn

    const ssize_t count = Posix().read(fd_, buffer + received, size - received);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {  // an error, or the line hung up
      failed_ = true;
      break;
    }
    received += static_cast<std::size_t>(count);
    if (t.readInterval > 0) {
      intervalDeadline = Clock::now() + std::chrono::milliseconds(t.readInterval);
    }
  }
  return received;
}

}  // namespace corvex
