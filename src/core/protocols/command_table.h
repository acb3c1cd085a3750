// What a protocol module tells its page about its commands: each command's name and the entry
// fields it takes, and how the command buttons move on. After a command, or when the page is
// shown, some command radios and entry fields open, others close, and the radio may move to the
// next sensible command. The module owns this flow; its page maps the bits to its controls.
#pragma once

#include <initializer_list>
#include <string_view>

namespace corvex {

struct CommandRow {
  std::string_view name;  // as the page shows it
  unsigned fields;        // the module's field bits: the page opens these while it is chosen
};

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
