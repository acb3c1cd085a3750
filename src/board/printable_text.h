// Texts from the line made fit for a log line.
#pragma once

#include <string>
#include <string_view>

namespace corvex::board {

// One line whatever the text holds: control characters, bytes above 0x7E and the backslash are
// written as \xNN.
[[nodiscard]] std::string Printable(std::string_view text);

}  // namespace corvex::board
