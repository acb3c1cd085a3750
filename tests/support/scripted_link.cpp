#include "scripted_link.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "link/link.h"

namespace corvex::testing {
namespace {

constexpr std::string_view kUnframedCommand = "00F";

unsigned HexByte(std::string_view text) {
  return static_cast<unsigned>(std::stoul(std::string(text), nullptr, 16));
}

}  // namespace

void ScriptedLink::Install() {
  InstallLink(this);
  detail::StorePortName(portName_);
}

void ScriptedLink::Answer(const std::string& prefix, const std::string& reply) {
  replies_[prefix] = reply;
}

void ScriptedLink::QueueReplies(const std::vector<std::string>& replies) {
  queued_.insert(queued_.end(), replies.begin(), replies.end());
}

void ScriptedLink::Emit(const std::string& text) { output_ += text; }

std::optional<OpenRefusal> ScriptedLink::Open(const std::string& portName,
                                              const TimeoutSet& timeouts) {
  open_ = portName == portName_;
  if (!open_) return OpenRefusal{true, "missing"};
  timeouts_ = timeouts;
  return std::nullopt;
}

// "01" + length in bytes (low byte first) + "0304" + payload + "0000".
bool ScriptedLink::Write(std::string_view text, std::size_t* written) {
  if (written != nullptr) *written = text.size();
  written_ += text;
  for (;;) {
    if (written_.starts_with(kUnframedCommand)) {
      written_.erase(0, kUnframedCommand.size());
      payloads_.emplace_back(kUnframedCommand);
      continue;
    }
    if (written_.size() < 6) break;
    const std::size_t frameLength =
        2 * (HexByte(written_.substr(2, 2)) + 256 * HexByte(written_.substr(4, 2)));
    if (frameLength < 14 || written_.size() < frameLength) break;
    Receive(written_.substr(10, frameLength - 14));
    written_.erase(0, frameLength);
  }
  return true;
}

void ScriptedLink::Receive(const std::string& payload) {
  payloads_.push_back(payload);
  if (!queued_.empty()) {
    output_ += queued_.front();
    queued_.pop_front();
    return;
  }
  std::string reply = "[]";
  std::size_t matched = 0;
  for (const auto& [prefix, answer] : replies_) {
    if (payload.starts_with(prefix) && prefix.size() >= matched) {
      matched = prefix.size();
      reply = answer;
    }
  }
  output_ += reply;
}

std::size_t ScriptedLink::Read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, output_.size());
  std::memcpy(buffer, output_.data(), count);
  output_.erase(0, count);
  return count;
}

std::string ScriptedLink::Drain(int /*quietMs*/) { return std::exchange(output_, {}); }

}  // namespace corvex::testing
