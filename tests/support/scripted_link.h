// A board link for unit tests, with no port and no clock of its own. Every command frame the
// program writes is recorded by its payload and answered at once: with the next queued reply
// while there is one, else with the reply set for the longest matching payload prefix ("[]"
// when none is set). A reply of "" is no reply: the read that waits for it ends at once, as a
// time-out. The one unframed command, "00F", is recorded as it is and not answered. A reply
// queued in parts reaches a read piece by piece, with real pauses between them, as a line that
// delivers a reply in several pieces does.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/board_link.h"

namespace corvex::testing {

class ScriptedLink final : public BoardLink {
 public:
  ScriptedLink() = default;
  // A fixture's members go before its base's destructor resets the core: the link must not be
  // left installed once it is gone.
  ~ScriptedLink() override;

  // Makes this the link every exchange goes through, on port "COM5", until the core is reset
  // or this goes. Every other port is missing.
  void Install();

  // Payloads that start with `prefix` are answered with `reply`.
  void Answer(const std::string& prefix, const std::string& reply);
  // The next frames are answered with `replies`, one each, in order.
  void QueueReplies(const std::vector<std::string>& replies);
  // The next frame after those queued is answered with `parts`, `gap` apart.
  void QueueReplyInParts(const std::vector<std::string>& parts, std::chrono::milliseconds gap);
  // Output of the board's own (what a target board reports from the air), read next.
  void Emit(const std::string& text);

  // The payloads received so far, in order.
  [[nodiscard]] const std::vector<std::string>& Payloads() const { return payloads_; }

  std::optional<OpenRefusal> Open(const std::string& portName, const TimeoutSet& timeouts) override;
  [[nodiscard]] bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  [[nodiscard]] std::string Describe(const std::string& portName) const override {
    return portName;
  }
  void SetTimeouts(const TimeoutSet& timeouts) override { timeouts_ = timeouts; }
  [[nodiscard]] const TimeoutSet& Timeouts() const override { return timeouts_; }
  void SetReplyWaitLimit(std::optional<int> /*ms*/) override {}
  void SetWaitTick(std::function<void()> /*tick*/) override {}
  bool Write(std::string_view text, std::size_t* written) override;
  std::size_t Read(char* buffer, std::size_t size) override;
  std::string Drain(int quietMs) override;
  [[nodiscard]] bool Failed() const override { return false; }
  [[nodiscard]] int FailureError() const override { return 0; }
  void SetChunkObserver(const std::function<void(std::string_view)>& observer) override {
    chunkObserver_ = observer;
  }

 private:
  // Output that arrives as one piece, after a pause.
  struct Piece {
    std::string text;
    std::chrono::milliseconds pauseBefore{0};
  };
  using Reply = std::vector<Piece>;

  void Receive(const std::string& payload);
  // Takes at most `size` characters of the output, piece by piece.
  std::string TakeOutput(std::size_t size);

  std::string portName_ = "COM5";  // the one port with a board behind it
  bool open_ = false;
  std::string written_;       // what came that is not a whole frame yet
  std::deque<Piece> output_;  // what the board has sent that no read has taken
  std::map<std::string, std::string> replies_;
  std::deque<Reply> queued_;
  std::function<void(std::string_view)> chunkObserver_;
  std::vector<std::string> payloads_;
  TimeoutSet timeouts_ = kNormalTimeouts;
};

}  // namespace corvex::testing
