/*
 * Opens a board's link the way a serial program would and reads replies through a buffer: Fill
 * appends what one read brings to pending_, and ReadLine and Read take their answers from its
 * front, so bytes past one line wait for the next call. TerminalIsExclusive probes a terminal's
 * exclusive flag with a fresh open.
 */
#include "host_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace corvex::testing {

bool TerminalIsExclusive(const std::filesystem::path& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  // An exclusive terminal refuses a non-root opener with EBUSY; any other open failure counts as
  // not exclusive.
  if (fd < 0) return errno == EBUSY;
  int exclusive = 0;
  ioctl(fd, TIOCGEXCL, &exclusive);
  close(fd);
  return exclusive != 0;
}

HostPort::HostPort(const std::filesystem::path& link) : fd_(open(link.c_str(), O_RDWR | O_NOCTTY)) {
  // A failed open leaves fd_ negative, which IsOpen reports; nothing is thrown.
  if (fd_ < 0) return;
  termios settings{};
  tcgetattr(fd_, &settings);
  // Raw mode, so no echo, line editing or CR/LF translation alters the bytes.
  cfmakeraw(&settings);
  tcsetattr(fd_, TCSANOW, &settings);
}

HostPort::~HostPort() {
  if (fd_ >= 0) close(fd_);
}

void HostPort::Write(const std::string& text) const {
  ASSERT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string HostPort::ReadLine(int limitMs) {
  for (;;) {
    const auto end = pending_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end + 2);
      pending_.erase(0, end + 2);
      return line;
    }
    // Each Fill waits up to limitMs afresh, so a line arriving in pieces can take longer in total;
    // on "" any partial line stays in pending_.
    if (!Fill(limitMs)) return "";
  }
}

std::string HostPort::Read(std::size_t size, int limitMs) {
  // Waits only when nothing is buffered; buffered bytes come back at once, even fewer than `size`.
  if (pending_.empty()) Fill(limitMs);
  std::string piece = pending_.substr(0, size);
  pending_.erase(0, piece.size());
  return piece;
}

bool HostPort::Fill(int limitMs) {
  pollfd pfd{fd_, POLLIN, 0};
  if (poll(&pfd, 1, limitMs) <= 0) return false;
  char buffer[512];
  const ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

}  // namespace corvex::testing
