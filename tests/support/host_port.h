// The host side of a board's port, written with plain POSIX calls: the link opened and set raw,
// as a serial program would.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace corvex::testing {

// Whether the terminal at `device` is in exclusive mode, as another opener finds it (such a
// terminal keeps every later opener but root out).
bool TerminalIsExclusive(const std::filesystem::path& device);

class HostPort {
 public:
  // Generous: only a broken board ever waits this long.
  static constexpr int kReplyLimitMs = 3000;

  explicit HostPort(const std::filesystem::path& link);
  HostPort(const HostPort&) = delete;
  HostPort& operator=(const HostPort&) = delete;
  ~HostPort();

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

  void Write(const std::string& text) const;

  // Everything up to and including the next "\r\n" ("" if none comes within `limitMs`).
  std::string ReadLine(int limitMs = kReplyLimitMs);

  // Up to `size` characters of what has arrived, waiting up to `limitMs` when nothing has.
  std::string Read(std::size_t size, int limitMs);

  std::string Exchange(const std::string& text) {
    Write(text);
    return ReadLine();
  }

 private:
  // Takes what has arrived into pending_, waiting up to `limitMs`; false when nothing came.
  bool Fill(int limitMs);

  int fd_;
  std::string pending_;
};

}  // namespace corvex::testing
