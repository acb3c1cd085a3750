// Cuts the character stream from the host into texts. A serial line carries no boundaries, so a
// frame ends the moment its declared length has arrived intact (answering at once keeps the
// exchange fast), and anything else ends after a short silence.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "received_text.h"

namespace corvex::board {

class FrameParser {
 public:
  // Longer than the gap between the characters of one write, far shorter than the host's
  // 100 ms reply window.
  static constexpr Duration kDefaultSilence = std::chrono::milliseconds(5);
  // Twice the longest frame a host builds, with room for long unframed packets.
  static constexpr std::size_t kMaxTextChars = 4300;

  explicit FrameParser(Duration silence = kDefaultSilence) : silence_(silence) {}

  // Takes characters that arrived at `now`; returns the texts they completed.
  std::vector<ReceivedText> Feed(std::string_view chars, TimePoint now);

  // Ends the pending text once the line has been silent long enough.
  std::vector<ReceivedText> Expire(TimePoint now);

  // When Expire has work to do; nullopt while nothing is pending.
  [[nodiscard]] std::optional<TimePoint> Deadline() const;

 private:
  std::string pending_;
  bool discarding_ = false;  // an overflowed text is swallowed up to the next silence
  TimePoint lastArrival_{};
  Duration silence_;
};

// The checks of a text that starts a frame, against its full length. Exposed for the parser's
// silence path and for tests.
[[nodiscard]] ReceivedText ClassifyText(std::string text);

}  // namespace corvex::board
