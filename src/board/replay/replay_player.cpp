/*
 * Replays a recording against a live host. Start hands out the reads before the first recorded
 * write. Each Take matches one host text against a recorded write and hands out the events up to
 * the next write. isPlayed_ and played_ record which events have been handed out, and partial_ and
 * offset_ carry a write the host sends in several texts. Once divergence_ is set, every later Take
 * returns nothing. Outputs are timed by anchoring the matched write's recorded ms to the moment
 * its text completed.
 */
#include "replay/replay_player.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace corvex::board {
namespace {

// Whether `got` is the recorded write's text from `offset` on (or the start of that rest); a '*'
// of the recording stands for any one character, as secrets are masked.
bool MatchesAt(std::string_view recorded, std::size_t offset, std::string_view got) {
  // For example, recorded "PIN=****" takes "PIN=1234", and from offset 4 also "12" alone. A text
  // reaching past the recorded end never matches.
  if (offset + got.size() > recorded.size()) return false;
  return std::ranges::equal(recorded.substr(offset, got.size()), got,
                            [](char want, char have) { return want == '*' || want == have; });
}

bool IsWrite(const RecordedEvent& event) { return event.kind == RecordedEvent::Kind::kWrite; }

}  // namespace

ReplayPlayer::ReplayPlayer(Recording recording, Order order)
    : events_(std::move(recording.events)), order_(order), isPlayed_(events_.size(), false) {}

std::vector<ReplayPlayer::Output> ReplayPlayer::Start(TimePoint now) {
  started_ = true;
  const auto firstWrite = std::ranges::find_if(events_, IsWrite);
  // Without any write, firstWrite is end and every event is played at once.
  return Play(0, static_cast<std::size_t>(firstWrite - events_.begin()), now, 0);
}

std::vector<ReplayPlayer::Output> ReplayPlayer::Take(std::string_view text, TimePoint now) {
  if (Diverged()) return {};
  const auto write = Candidate(text);
  const std::size_t offset = partial_ ? offset_ : 0;
  if (!write || !MatchesAt(events_[*write].text, offset, text)) {
    // In strict order the candidate is the write that was expected. By content no write matched,
    // so the next unplayed write is named, or the end of the recording when none is left.
    Diverge(order_ == Order::kStrict ? write : NextUnplayedWrite(), text);
    return {};
  }
  // A text that ends before the recorded write does waits for the rest. For example, recorded
  // "ABCD" taken as "AB" and then "CD" sets offset_ to 2, and plays only when "CD" completes it.
  if (offset + text.size() < events_[*write].text.size()) {
    partial_ = write;
    offset_ = offset + text.size();
    return {};
  }
  partial_.reset();
  return Play(*write, SegmentEnd(*write), now, events_[*write].ms);
}

std::optional<std::size_t> ReplayPlayer::Candidate(std::string_view text) const {
  if (partial_) return partial_;
  if (order_ == Order::kStrict) return NextUnplayedWrite();
  // For example, with writes at 2 and 5 both "ON", the first "ON" takes 2 and the second takes 5.
  // A third falls back to 2 and plays its reads again.
  std::optional<std::size_t> firstEqual;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (!IsWrite(events_[i]) || !MatchesAt(events_[i].text, 0, text)) continue;
    // A repeated text takes the recorded writes equal to it in turn, then the first again.
    if (!isPlayed_[i]) return i;
    if (!firstEqual) firstEqual = i;
  }
  return firstEqual;
}

std::optional<std::size_t> ReplayPlayer::NextUnplayedWrite() const {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (IsWrite(events_[i]) && !isPlayed_[i]) return i;
  }
  return std::nullopt;
}

std::size_t ReplayPlayer::SegmentEnd(std::size_t write) const {
  const auto next =
      std::find_if(events_.begin() + static_cast<long>(write) + 1, events_.end(), IsWrite);
  return static_cast<std::size_t>(next - events_.begin());
}

std::vector<ReplayPlayer::Output> ReplayPlayer::Play(std::size_t first, std::size_t end,
                                                     TimePoint anchor, long anchorMs) {
  std::vector<Output> out;
  for (std::size_t i = first; i < end; ++i) {
    // Events played again for a repeated write are not counted twice, so played_ never exceeds the
    // number of events.
    if (!isPlayed_[i]) {
      isPlayed_[i] = true;
      ++played_;
    }
    const RecordedEvent& event = events_[i];
    if (event.kind != RecordedEvent::Kind::kRead || event.text.empty()) continue;
    // A read at 1250 ms after a write at 1000 ms is due 250 ms after the write's text came in. A
    // part at 40 adds to that, giving 290.
    const TimePoint due = anchor + std::chrono::milliseconds(event.ms - anchorMs);
    if (event.parts.empty()) {
      out.push_back({event.text, due});
      continue;
    }
    for (const RecordedEvent::Part& part : event.parts) {
      if (!part.text.empty()) out.push_back({part.text, due + std::chrono::milliseconds(part.ms)});
    }
  }
  return out;
}

void ReplayPlayer::Diverge(std::optional<std::size_t> expected, std::string_view got) {
  partial_.reset();
  if (expected) {
    divergence_ = "replay diverged at event " + std::to_string(events_[*expected].line) +
                  ": expected " + events_[*expected].text + ", got " + std::string(got);
    return;
  }
  const int line = events_.empty() ? 1 : events_.back().line;
  divergence_ = "replay diverged at event " + std::to_string(line + 1) +
                ": expected the end of the recording, got " + std::string(got);
}

std::string ReplayPlayer::Summary() const {
  return "replayed " + std::to_string(played_) + " of " + std::to_string(events_.size()) +
         " events";
}

}  // namespace corvex::board
