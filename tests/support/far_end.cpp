/*
 * Opens a pseudo-terminal pair and keeps both ends open until destruction. The test writes and
 * reads the master side, while the program under test opens the slave through DevicePath.
 */
#include "far_end.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace corvex::testing {

FarEnd::FarEnd() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  devicePath_ = name;
  // The test keeps the terminal open on its side too, so the program can close and reopen it.
  termios raw{};
  tcgetattr(slave_, &raw);
  // In raw mode there is no echo, line editing or newline translation, so bytes cross unchanged.
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
}

FarEnd::~FarEnd() {
  close(master_);
  close(slave_);
}

void FarEnd::Send(const std::string& text) const {
  if (write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("write to the pseudo-terminal failed");
  }
}

std::string FarEnd::Receive(int waitMs) const {
  std::string received;
  pollfd entry{master_, POLLIN, 0};
  // The first poll waits up to waitMs; each later one waits 20 ms, so reading stops after 20 ms
  // without new data.
  for (int timeoutMs = waitMs; poll(&entry, 1, timeoutMs) > 0; timeoutMs = 20) {
    char buffer[4096];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

}  // namespace corvex::testing
