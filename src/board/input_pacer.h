// Characters from the host as a 115200 bit/s line delivers them. A host writes a whole frame into
// the pseudo-terminal at once, but a real line carries one character per 86.8 us: with pacing
// the board takes each character only once it would have arrived, so a long request costs its
// time on the way in as a reply does on the way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "clock.h"

namespace corvex::board {

class InputPacer {
 public:
  // The characters written at `now`; they arrive one after another once the line is free.
  void Push(std::string_view chars, TimePoint now);

  // The characters that have arrived by `now`, taken off; `lastArrival` is when the last of
  // them came. Empty when none has.
  std::string TakeArrived(TimePoint now, TimePoint& lastArrival);

  // When the next character arrives; nullopt when none is on its way.
  [[nodiscard]] std::optional<TimePoint> NextArrival() const;

 private:
  std::string pending_;
  TimePoint firstArrival_{};  // of pending_'s first character; the others follow at once
  TimePoint lineFreeAt_{};
};

}  // namespace corvex::board
