/*
 * Implements the scripted board link. Bytes the program writes collect in written_ until they form
 * a whole frame, whose payload Receive records and answers by appending pieces to output_. Read
 * and Drain hand those pieces back through TakeOutput. A queued reply takes precedence over a
 * prefix reply, and a piece's pause is slept for at the moment a read reaches it.
 */
#include "scripted_link.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "link/link.h"

namespace corvex::testing {
namespace {

constexpr std::string_view kUnframedCommand = "00F";

// Two hex digits as a number, for example "1A" gives 26. Text that starts with no hex digit makes
// std::stoul throw.
unsigned HexByte(std::string_view text) {
  return static_cast<unsigned>(std::stoul(std::string(text), nullptr, 16));
}

}  // namespace

ScriptedLink::~ScriptedLink() {
  // Uninstalls only when this is still the installed link, so a link installed after it stays in
  // place.
  if (&InstalledLink() == this) InstallLink(nullptr);
}

void ScriptedLink::Install() {
  InstallLink(this);
  detail::StorePortName(portName_);
}

void ScriptedLink::Answer(const std::string& prefix, const std::string& reply) {
  replies_[prefix] = reply;
}

void ScriptedLink::QueueReplies(const std::vector<std::string>& replies) {
  for (const std::string& reply : replies) queued_.push_back(Reply{Piece{reply}});
}

void ScriptedLink::QueueReplyInParts(const std::vector<std::string>& parts,
                                     std::chrono::milliseconds gap) {
  Reply reply;
  for (const std::string& part : parts) {
    // The first part arrives with no pause and each later part after `gap`. For example, parts
    // {"[0", "1]"} with a gap of 20 ms get pauses of 0 and 20 ms.
    reply.push_back(Piece{part, reply.empty() ? std::chrono::milliseconds(0) : gap});
  }
  queued_.push_back(std::move(reply));
}

void ScriptedLink::Emit(const std::string& text) { output_.push_back(Piece{text}); }

std::optional<OpenRefusal> ScriptedLink::Open(const std::string& portName,
                                              const TimeoutSet& timeouts) {
  // Opening any other name leaves the link closed and refused.
  open_ = portName == portName_;
  if (!open_) return OpenRefusal{true, "missing"};
  timeouts_ = timeouts;
  return std::nullopt;
}

// "01" + length in bytes (low byte first) + "0304" + payload + "0000".
bool ScriptedLink::Write(std::string_view text, std::size_t* written) {
  // Every byte counts as written at once. The text joins whatever incomplete frame came before it.
  if (written != nullptr) *written = text.size();
  written_ += text;
  for (;;) {
    // Checked on every pass, so "00F" may come before or after frames in the same write.
    if (written_.starts_with(kUnframedCommand)) {
      written_.erase(0, kUnframedCommand.size());
      payloads_.emplace_back(kUnframedCommand);
      continue;
    }
    if (written_.size() < 6) break;
    // For example, "0108000304FE0000" declares 0x08 + 256 × 0x00 = 8 bytes, which is 16
    // characters, and its payload is substr(10, 2) = "FE". A frame that is still short waits for
    // more text.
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
  // A queued reply is used up even when a prefix reply would also match.
  if (!queued_.empty()) {
    output_.insert(output_.end(), queued_.front().begin(), queued_.front().end());
    queued_.pop_front();
    return;
  }
  std::string reply = "[]";
  std::size_t matched = 0;
  for (const auto& [prefix, answer] : replies_) {
    // Using >= lets a reply set for the empty prefix, which matches every payload, win over the
    // default "[]".
    if (payload.starts_with(prefix) && prefix.size() >= matched) {
      matched = prefix.size();
      reply = answer;
    }
  }
  // A "" reply becomes an empty piece. A read that reaches it takes nothing and pops it, so it
  // returns 0.
  output_.push_back(Piece{reply});
}

std::string ScriptedLink::TakeOutput(std::size_t size) {
  std::string taken;
  while (taken.size() < size && !output_.empty()) {
    Piece& piece = output_.front();
    // The pause is zeroed as it is taken, so a piece split over several reads waits only once.
    std::this_thread::sleep_for(std::exchange(piece.pauseBefore, std::chrono::milliseconds(0)));
    const std::size_t count = std::min(size - taken.size(), piece.text.size());
    const std::string_view chunk(piece.text.data(), count);
    if (chunkObserver_ && count > 0) chunkObserver_(chunk);
    taken += chunk;
    piece.text.erase(0, count);
    // A piece leaves the queue only when fully taken; its remainder stays first for the next read.
    if (piece.text.empty()) output_.pop_front();
  }
  return taken;
}

std::size_t ScriptedLink::Read(char* buffer, std::size_t size) {
  const std::string taken = TakeOutput(size);
  std::memcpy(buffer, taken.data(), taken.size());
  return taken.size();
}

// Takes all output, sleeping through every pause still queued.
std::string ScriptedLink::Drain(int /*quietMs*/) { return TakeOutput(std::string::npos); }

}  // namespace corvex::testing
