#include "frame_parser.h"

#include <utility>

#include "hex_text.h"
#include "host_exit_text.h"

namespace corvex::board {
namespace {

constexpr std::string_view kStart = "01";
constexpr std::string_view kMarker = "0304";
constexpr std::string_view kTrailer = "0000";
constexpr std::size_t kLengthEnd = 6;                   // "01" + two length bytes
constexpr std::size_t kMarkerEnd = kLengthEnd + 4;      // + "0304"
constexpr std::size_t kMinFrameChars = kMarkerEnd + 4;  // + "0000", empty payload

// The declared frame length in characters; nullopt when the length bytes are not hex.
std::optional<std::size_t> DeclaredChars(std::string_view text) {
  const auto low = ParseHexNumber(text.substr(2, 2));
  const auto high = ParseHexNumber(text.substr(4, 2));
  if (!low || !high) return std::nullopt;
  return 2 * (*high * 256 + *low);
}

bool HasEnvelope(std::string_view text) {
  return text.size() >= kMinFrameChars && text.substr(kLengthEnd, 4) == kMarker &&
         text.substr(text.size() - 4) == kTrailer;
}

ReceivedText Received(ReceivedText::Kind kind, std::string text) {
  ReceivedText received;
  received.kind = kind;
  received.text = std::move(text);
  return received;
}

ReceivedText Frame(std::string text) {
  ReceivedText received = Received(ReceivedText::Kind::kFrame, std::move(text));
  received.payload =
      received.text.substr(kMarkerEnd, received.text.size() - kMarkerEnd - kTrailer.size());
  return received;
}

ReceivedText Malformed(std::string text, BoardError error) {
  ReceivedText received = Received(ReceivedText::Kind::kMalformed, std::move(text));
  received.error = error;
  return received;
}

}  // namespace

ReceivedText ClassifyText(std::string text) {
  if (!text.starts_with(kStart)) {
    return Received(ReceivedText::Kind::kUnframed, std::move(text));
  }
  if (text.size() < kLengthEnd) return Malformed(std::move(text), BoardError::kLengthMismatch);
  const auto declared = DeclaredChars(text);
  if (!declared) return Malformed(std::move(text), BoardError::kMalformed);
  // A host rounds an odd character count down when it fills in the length.
  if (*declared != text.size() - text.size() % 2) {
    return Malformed(std::move(text), BoardError::kLengthMismatch);
  }
  if (!HasEnvelope(text)) return Malformed(std::move(text), BoardError::kMalformed);
  return Frame(std::move(text));
}

std::vector<ReceivedText> FrameParser::Feed(std::string_view chars, TimePoint now) {
  std::vector<ReceivedText> done;
  lastArrival_ = now;
  for (char c : chars) {
    if (discarding_) continue;
    pending_.push_back(c);
    if (pending_.size() > kMaxTextChars) {
      pending_.pop_back();
      done.push_back(Malformed(std::exchange(pending_, {}), BoardError::kOverflow));
      discarding_ = true;
      continue;
    }
    // A Digitest packet ends with its ';': answering then, not after a silence, keeps a long
    // run of packets fast.
    if (c == ';' && (pending_.front() == '.' || pending_.front() == ':')) {
      done.push_back(ClassifyText(std::exchange(pending_, {})));
      continue;
    }
    // A host sets up NFC with "00F" and a frame straight after it, with no silence between.
    if (pending_ == HostExitText::kText) {
      done.push_back(ClassifyText(std::exchange(pending_, {})));
      continue;
    }
    // Checked once per character, only at the one length where the frame can be complete, so
    // back-to-back frames in one write are answered one by one.
    if (pending_.size() < kMinFrameChars || !pending_.starts_with(kStart)) continue;
    const auto declared = DeclaredChars(pending_);
    if (declared && *declared == pending_.size() && HasEnvelope(pending_)) {
      done.push_back(Frame(std::exchange(pending_, {})));
    }
  }
  return done;
}

std::vector<ReceivedText> FrameParser::Expire(TimePoint now) {
  std::vector<ReceivedText> done;
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return done;
  discarding_ = false;
  if (!pending_.empty()) done.push_back(ClassifyText(std::exchange(pending_, {})));
  return done;
}

std::optional<TimePoint> FrameParser::Deadline() const {
  if (pending_.empty() && !discarding_) return std::nullopt;
  return lastArrival_ + silence_;
}

}  // namespace corvex::board
