// How a protocol page's command buttons move on: after a command, or when the page is shown,
// some command radios and entry fields open, others close, and the radio may move to the next
// sensible command. The module owns this flow; its page maps the bits to its controls.
#pragma once

#include <initializer_list>

namespace corvex {

struct CommandAdvance {
  unsigned enableCommands = 0;  // bit n: the command of index n
  unsigned disableCommands = 0;
  unsigned enableFields = 0;  // the module's field bits
  unsigned disableFields = 0;
  int nextCommand = -1;  // -1: the radio stays where it is

  friend bool operator==(const CommandAdvance&, const CommandAdvance&) = default;
};

// The bit set of the commands of the given indices.
constexpr unsigned CommandBits(std::initializer_list<int> commands) {
  unsigned bits = 0;
  for (const int command : commands) bits |= 1U << command;
  return bits;
}

}  // namespace corvex
