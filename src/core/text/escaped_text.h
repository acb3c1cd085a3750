// Text from outside (a peer's packet, a board's output) written where one line of printable
// ASCII is expected: a log file, a terminal.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// `text` with every byte outside printable ASCII, and the backslash itself, written as \xNN,
// so that it stays one line, cannot steer a terminal and reads back unambiguously.
std::string EscapedText(std::string_view text);

}  // namespace corvex
