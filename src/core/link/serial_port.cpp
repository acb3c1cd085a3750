/*
 * Wraps a nonblocking terminal descriptor. Open locks it, makes it raw at 115200 bit/s and drops
 * stale input. Write, Read and Drain loop over nonblocking calls and wait through WaitFor. WaitFor
 * polls in slices no longer than kWaitTickMs when a wait tick is set, and it fails the port on
 * poll errors or a hung-up line. Once failed_ is set, Write, Read and Drain transfer nothing until
 * Close clears it. Read ends at whichever comes first of its total deadline, its interval deadline
 * and the first-character limit.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "link/posix_calls.h"

namespace corvex {
namespace {

using Clock = std::chrono::steady_clock;
using detail::Posix;

// cfmakeraw, then 8N1 without hardware flow control. CLOCAL ignores the modem lines, and VMIN and
// VTIME at 0 make read return at once, leaving all waiting to poll().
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

}  // namespace

SerialPort SerialPort::Open(const std::string& devicePath, int* error) {
  const auto failed = [error](int reason) {
    if (error != nullptr) *error = reason;
    return SerialPort();
  };
  // O_NONBLOCK keeps open and every later read and write from blocking. O_NOCTTY keeps the device
  // from becoming the controlling terminal. Without O_CREAT nothing is created.
  const int fd = Posix().open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  // errno is read as the argument before close runs, so close cannot overwrite the reason
  // reported.
  const auto refused = [&failed, fd](int reason) {
    Posix().close(fd);
    return failed(reason);
  };
  // The lock, not the terminal's exclusive mode, keeps others out: the kernel drops it with the
  // last descriptor however the program ends, while exclusive mode outlives a program that was
  // killed for as long as anyone else holds the terminal open (a virtual board does).
  if (Posix().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Another program's lock: the port is busy, whatever word the lock used for it.
    return refused(errno == EWOULDBLOCK ? EBUSY : errno);
  }
  // A port that cannot be set raw is closed and refused, and its lock goes with the descriptor.
  if (!SetRaw115200(fd)) return refused(errno);
  // Whatever arrived while no one listened (an answer to an earlier program's last command)
  // belongs to no exchange of ours.
  Posix().tcflush(fd, TCIFLUSH);
  return SerialPort(fd);
}

// The source is left with fd_ -1 and no failure, so its destructor closes nothing.
SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      failed_(std::exchange(other.failed_, false)),
      failureError_(std::exchange(other.failureError_, 0)),
      timeouts_(other.timeouts_),
      replyWaitLimit_(other.replyWaitLimit_),
      waitTick_(std::move(other.waitTick_)),
      chunkObserver_(std::move(other.chunkObserver_)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first; the self check keeps a self-move from closing
    // the port.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    failed_ = std::exchange(other.failed_, false);
    failureError_ = std::exchange(other.failureError_, 0);
    timeouts_ = other.timeouts_;
    replyWaitLimit_ = other.replyWaitLimit_;
    waitTick_ = std::move(other.waitTick_);
    chunkObserver_ = std::move(other.chunkObserver_);
  }
  return *this;
}

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  if (fd_ < 0) return;
  Posix().close(fd_);
  // Clearing the failure lets a reopened port transfer again; the time-outs, the reply limit and
  // the callbacks stay.
  fd_ = -1;
  failed_ = false;
  failureError_ = 0;
}

SerialPort::Wait SerialPort::WaitFor(short events, int timeoutMs) {
  // For -1 the deadline is now and goes unused, since the slices then stay -1 or the tick length.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  pollfd entry{fd_, events, 0};
  for (;;) {
    int slice = timeoutMs < 0 ? -1 : MillisecondsUntil(deadline);
    // With a tick, a 180 ms wait polls for 50, 50, 50 and 30 ms and ticks after each of the first
    // three; the last ends in kTimedOut without a tick.
    if (waitTick_ && (slice < 0 || slice > kWaitTickMs)) slice = kWaitTickMs;
    const int ready = Posix().poll(&entry, 1, slice);
    // An interrupted poll is retried with the time still left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      Fail(errno);
      return Wait::kBroken;
    }
    if (ready > 0) {
      if ((entry.revents & events) != 0) return Wait::kReady;
      // A hang-up records 0, as a read of zero bytes does; any other error condition records EIO.
      Fail((entry.revents & POLLHUP) != 0 ? 0 : EIO);  // POLLERR or POLLNVAL without data
      return Wait::kBroken;
    }
    if (timeoutMs >= 0 && MillisecondsUntil(deadline) == 0) return Wait::kTimedOut;
    if (waitTick_) waitTick_();
  }
}

bool SerialPort::Write(std::string_view text, std::size_t* written) {
  std::size_t count = 0;
  const bool whole = WriteCounting(text, count);
  if (written != nullptr) *written = count;
  return whole;
}

bool SerialPort::WriteCounting(std::string_view text, std::size_t& written) {
  // A closed or failed port sends nothing and leaves written at 0.
  if (fd_ < 0 || failed_) return false;
  // The whole write shares one deadline: 16 characters under kNormalTimeouts give 20 x 16 + 100 =
  // 420 ms.
  const auto deadline =
      Clock::now() +
      std::chrono::milliseconds(timeouts_.writeMultiplier * static_cast<long long>(text.size()) +
                                timeouts_.writeConstant);
  while (written < text.size()) {
    const ssize_t count = Posix().write(fd_, text.data() + written, text.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN) {
      Fail(errno);
      return false;
    }
    // A write of zero or EAGAIN means the output buffer is full. A wait that timed out or broke
    // returns false, with written holding the partial count.
    if (WaitFor(POLLOUT, MillisecondsUntil(deadline)) != Wait::kReady) return false;
  }
  return true;
}

std::size_t SerialPort::Read(char* buffer, std::size_t size) {
  // A request of 0 returns at once without waiting.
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
    // Stays -1 until a deadline applies: with no total limit, no interval yet and no reply limit,
    // the wait has no end.
    int waitMs = -1;
    const auto waitNoLongerThan = [&waitMs](Clock::time_point deadline) {
      const int untilDeadline = MillisecondsUntil(deadline);
      waitMs = waitMs < 0 ? untilDeadline : std::min(waitMs, untilDeadline);
    };
    if (totalLimited) waitNoLongerThan(totalDeadline);
    if (intervalDeadline) waitNoLongerThan(*intervalDeadline);
    // The first-character limit only counts while nothing has come.
    if (received == 0 && firstCharacterDeadline) waitNoLongerThan(*firstCharacterDeadline);
    // A deadline already passed ends the read with what has come so far.
    if (waitMs == 0) break;

    const Wait ready = WaitFor(POLLIN, waitMs);
    if (ready == Wait::kBroken) break;
    if (ready == Wait::kTimedOut) continue;  // the deadlines decide on the next turn

    const ssize_t count = Posix().read(fd_, buffer + received, size - received);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {  // an error, or the line hung up
      Fail(count < 0 ? errno : 0);
      break;
    }
    if (chunkObserver_) chunkObserver_({buffer + received, static_cast<std::size_t>(count)});
    received += static_cast<std::size_t>(count);
    if (t.readInterval > 0) {
      // The interval restarts after each chunk and never runs before the first one, so
      // readInterval does not bound the wait for a reply.
      intervalDeadline = Clock::now() + std::chrono::milliseconds(t.readInterval);
    }
  }
  return received;
}

std::string SerialPort::Drain(int quietMs) {
  std::string taken;
  if (fd_ < 0 || failed_) return taken;
  std::array<char, 256> buffer{};
  // Each ready wait restarts the quiet period, so a steady stream keeps draining, while quietMs 0
  // takes only what is already waiting. A wait that times out or breaks ends the loop.
  while (WaitFor(POLLIN, quietMs) == Wait::kReady) {
    const ssize_t count = Posix().read(fd_, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {  // an error, or the line hung up
      Fail(count < 0 ? errno : 0);
      break;
    }
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
    if (chunkObserver_) chunkObserver_(chunk);
    taken += chunk;
  }
  return taken;
}

}  // namespace corvex
