// SIGINT and SIGTERM as a readable descriptor (signalfd), so the event loop notices them between
// two polls and no work happens inside a signal handler.
#pragma once

#include <optional>
#include <string>

namespace corvex::board {

class SignalWatch {
 public:
  // Blocks the signals for normal delivery; nullopt with the reason in `error` on failure.
  static std::optional<SignalWatch> Open(std::string& error);

  SignalWatch(SignalWatch&& other) noexcept;
  SignalWatch& operator=(SignalWatch&&) = delete;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch();

  [[nodiscard]] int Fd() const { return fd_; }

  // Takes one pending signal off the descriptor; its number, or 0 when none was pending.
  [[nodiscard]] int Take() const;

 private:
  explicit SignalWatch(int fd) : fd_(fd) {}

  int fd_ = -1;
};

}  // namespace corvex::board
