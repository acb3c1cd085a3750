// The board's side of a pseudo-terminal for protocol tests: takes every command frame the
// program writes, records its payload and answers it at once with the reply set for the
// longest matching payload prefix ("[]" when none is set), so that an exchange never waits out
// a time-out.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "far_end.h"

namespace corvex::testing {

class ScriptedBoard {
 public:
  ScriptedBoard() : thread_([this] { Serve(); }) {}
  ScriptedBoard(const ScriptedBoard&) = delete;
  ScriptedBoard& operator=(const ScriptedBoard&) = delete;
  ~ScriptedBoard() {
    stop_ = true;
    thread_.join();
  }

  [[nodiscard]] const std::string& DevicePath() const { return far_.DevicePath(); }

  // Payloads that start with `prefix` are answered with `reply`.
  void Answer(const std::string& prefix, const std::string& reply) {
    const std::lock_guard lock(mutex_);
    replies_[prefix] = reply;
  }

  // Output of the board's own, as a target board reports what reached it over the air.
  void Emit(const std::string& text) const { far_.Send(text); }

  // The payloads received so far, in order.
  [[nodiscard]] std::vector<std::string> Payloads() const {
    const std::lock_guard lock(mutex_);
    return payloads_;
  }

 private:
  static unsigned HexByte(std::string_view text) {
    return static_cast<unsigned>(std::stoul(std::string(text), nullptr, 16));
  }

  // "01" + length in bytes (low byte first) + "0304" + payload + "0000"; the one unframed
  // command, kUnframedCommand, is recorded as it is and not answered.
  void Serve() {
    std::string pending;
    while (!stop_) {
      pending += far_.Receive(10);
      for (;;) {
        if (pending.starts_with(kUnframedCommand)) {
          pending.erase(0, kUnframedCommand.size());
          const std::lock_guard lock(mutex_);
          payloads_.emplace_back(kUnframedCommand);
          continue;
        }
        if (pending.size() < 6) break;
        const std::size_t frameLength =
            2 * (HexByte(pending.substr(2, 2)) + 256 * HexByte(pending.substr(4, 2)));
        if (frameLength < 14 || pending.size() < frameLength) break;
        const std::string payload = pending.substr(10, frameLength - 14);
        pending.erase(0, frameLength);
        far_.Send(Record(payload));
      }
    }
  }

  std::string Record(const std::string& payload) {
    const std::lock_guard lock(mutex_);
    payloads_.push_back(payload);
    std::string reply = "[]";
    std::size_t matched = 0;
    for (const auto& [prefix, answer] : replies_) {
      if (payload.starts_with(prefix) && prefix.size() >= matched) {
        matched = prefix.size();
        reply = answer;
      }
    }
    return reply;
  }

  static constexpr std::string_view kUnframedCommand = "00F";

  FarEnd far_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  std::vector<std::string> payloads_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

}  // namespace corvex::testing
