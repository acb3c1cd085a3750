// The pseudo-terminal a board serves. The board keeps its own handle on the slave side open, so
// the master never sees a hang-up and hosts can open and close the port as often as they like.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::board {

class Pty {
 public:
  // More unsent output than this means no host is reading; the excess is dropped.
  static constexpr std::size_t kMaxUnsent = std::size_t{64} * 1024;

  // Opens a pty pair in raw mode; nullopt with the reason in `error` when that fails.
  static std::optional<Pty> Open(std::string& error);

  Pty(Pty&& other) noexcept;
  Pty& operator=(Pty&& other) noexcept;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty();

  [[nodiscard]] int MasterFd() const { return masterFd_; }
  [[nodiscard]] const std::string& SlavePath() const { return slavePath_; }

  // Everything the host has written so far (the master never blocks).
  std::string ReadAvailable();

  // Queues characters for the host and writes as many as the line takes now; returns how many
  // had to be dropped because nobody reads.
  std::size_t Send(std::string_view chars);

  // Writes more of what Send could not.
  void Flush();

  [[nodiscard]] bool HasUnsent() const { return !unsent_.empty(); }

  // Gives up the board's own handle on the slave side, so that the master sees a hang-up
  // (POLLHUP) once no host holds the port open either.
  void ReleaseSlave();
  [[nodiscard]] bool SlaveReleased() const { return slaveFd_ < 0; }

  // Waits (at most `limit`) until a host has read what was sent, so that closing the master,
  // which flushes the slave's input, loses nothing.
  void WaitUntilRead(std::chrono::milliseconds limit) const;

 private:
  Pty(int masterFd, int slaveFd, std::string slavePath);
  void Close();

  int masterFd_ = -1;
  int slaveFd_ = -1;
  std::string slavePath_;
  std::string unsent_;
};

}  // namespace corvex::board
