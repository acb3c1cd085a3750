// A serial port over termios and poll(), with the five time-outs the board's exchanges are
// written for.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvex {

// Milliseconds. A read ends when the requested count has arrived, when `readInterval` (0: not
// used) passes without a character once the first has come, or when
// readMultiplier x requested count + readConstant has passed (both 0: no total limit).
// A write gives up after writeMultiplier x count + writeConstant.
struct TimeoutSet {
  int readInterval;
  int readMultiplier;
  int readConstant;
  int writeMultiplier;
  int writeConstant;

  friend bool operator==(const TimeoutSet&, const TimeoutSet&) = default;
};

inline constexpr TimeoutSet kNormalTimeouts{100, 20, 500, 20, 100};
inline constexpr TimeoutSet kQuickTimeouts{3, 1, 5, 20, 100};
inline constexpr TimeoutSet kReadModeTimeouts{100, 20, 100, 20, 100};
inline constexpr TimeoutSet kPollModeTimeouts{0, 0, 1, 20, 100};
constexpr TimeoutSet WaitModeTimeouts(int seconds) { return {0, 0, seconds * 1000, 20, 100}; }

inline constexpr int kBaudRate = 115200;

// How often a port that waits on its line calls its wait tick.
inline constexpr int kWaitTickMs = 50;

class SerialPort {
 public:
  SerialPort() = default;

  // Opens an existing device for reading and writing, for this process alone (an advisory lock
  // on the device, which holds against root too and goes with the process), and sets it raw,
  // 115200 bit/s, 8N1. Never creates a file. Check IsOpen(); when it failed, `error` (if given)
  // gets the system's reason as an errno value, EBUSY when another program holds the port.
  static SerialPort Open(const std::string& devicePath, int* error = nullptr);

  SerialPort(SerialPort&& other) noexcept;
  SerialPort& operator=(SerialPort&& other) noexcept;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort();

  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }

  void SetTimeouts(const TimeoutSet& timeouts) { timeouts_ = timeouts; }
  [[nodiscard]] const TimeoutSet& Timeouts() const { return timeouts_; }

  // Ends a read after `ms` when no character has come by then, whatever the time-out set
  // allows; once a character has come, the set alone decides. nullopt: no such limit.
  void SetReplyWaitLimit(std::optional<int> ms) { replyWaitLimit_ = ms; }

  // Called every kWaitTickMs while a read or write waits on the line: the caller's thread is
  // blocked meanwhile, and this is its chance to show that it is waiting.
  void SetWaitTick(std::function<void()> tick) { waitTick_ = std::move(tick); }

  // Called with each piece a read or drain takes from the line, as it arrives (empty: none).
  void SetChunkObserver(std::function<void(std::string_view)> observer) {
    chunkObserver_ = std::move(observer);
  }

  // Writes all of `text`; false when the write failed, was short or timed out. `written` (if
  // given) gets how many characters went out, so that a caller can tell a frame that never
  // left from one cut short.
  bool Write(std::string_view text, std::size_t* written = nullptr);

  // Reads at most `size` characters under the time-out set; returns how many arrived.
  std::size_t Read(char* buffer, std::size_t size);

  // Takes whatever has arrived and goes on until the line has been quiet for `quietMs` (0: no
  // waiting at all); returns what it took. The time-out set plays no part.
  std::string Drain(int quietMs);

  // After a line or I/O error every transfer fails until the port is reopened, so that a
  // broken link is not mistaken for a silent board.
  [[nodiscard]] bool Failed() const { return failed_; }
  // Why: the errno value of the failed call, 0 when the line hung up.
  [[nodiscard]] int FailureError() const { return failureError_; }

  void Close();

 private:
  explicit SerialPort(int fd) : fd_(fd) {}

  bool WriteCounting(std::string_view text, std::size_t& written);

  enum class Wait { kReady, kTimedOut, kBroken };
  // Waits up to `timeoutMs` (-1: no limit) for `events`; kBroken after failing the port.
  Wait WaitFor(short events, int timeoutMs);

  void Fail(int error) {
    failed_ = true;
    failureError_ = error;
  }

  int fd_ = -1;
  bool failed_ = false;
  int failureError_ = 0;
  TimeoutSet timeouts_ = kNormalTimeouts;
  std::optional<int> replyWaitLimit_;
  std::function<void()> waitTick_;
  std::function<void(std::string_view)> chunkObserver_;
};

}  // namespace corvex
