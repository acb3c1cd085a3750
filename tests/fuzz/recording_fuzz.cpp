// A recording is outside input to the board: any text must either be refused with a reason
// that names its line, or give events that hold together and that a host writing the recorded
// writes back replays to the end without a divergence.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "replay/recording.h"
#include "replay/replay_player.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

using corvex::board::RecordedEvent;
using corvex::board::Recording;
using corvex::board::ReplayPlayer;

void CheckEvents(const Recording& recording) {
  int line = 1;
  long ms = 0;
  for (const RecordedEvent& event : recording.events) {
    Check(event.line > line && event.ms >= ms);
    line = event.line;
    ms = event.ms;
    std::string joined;
    long partMs = 0;
    for (const RecordedEvent::Part& part : event.parts) {
      Check(part.ms >= partMs);
      partMs = part.ms;
      joined += part.text;
    }
    Check(event.parts.empty() || joined == event.text);
  }
}

// Plays the recording to a host that writes exactly what was recorded, a write every 10 ms.
void Replay(const Recording& recording, ReplayPlayer::Order order) {
  ReplayPlayer player(recording, order);
  corvex::board::TimePoint now{};
  player.Start(now);
  for (const RecordedEvent& event : recording.events) {
    if (event.kind != RecordedEvent::Kind::kWrite) continue;
    now += std::chrono::milliseconds(10);
    player.Take(event.text, now);
  }
  // In order, every recorded write comes as recorded: nothing may diverge or be left over.
  // By content, a masked write may take a text meant for a later one, so only a crash counts.
  if (order == ReplayPlayer::Order::kStrict) {
    Check(!player.Diverged() && player.Done() && player.ExitStatus() == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto recording = corvex::board::ParseRecording(text, error);
  if (!recording) {
    Check(error.starts_with("line "));
    return 0;
  }
  Check(error.empty());
  CheckEvents(*recording);
  Replay(*recording, ReplayPlayer::Order::kStrict);
  Replay(*recording, ReplayPlayer::Order::kByContent);
  return 0;
}
