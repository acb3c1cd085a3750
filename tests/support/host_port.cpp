#include "host_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace corvex::testing {

HostPort::HostPort(const std::filesystem::path& link) : fd_(open(link.c_str(), O_RDWR | O_NOCTTY)) {
  if (fd_ < 0) return;
  termios settings{};
  tcgetattr(fd_, &settings);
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
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, limitMs) <= 0) return "";
    char buffer[512];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace corvex::testing
