// The RSSI register's three-number text form "stable.aux.active" (bit 6, bits 5-3, bits 2-0).
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// Hexadecimal register text to "%d.%d.%d".
std::string FormatRssi(std::string_view hexText);

// "%d.%d.%d" back to hexadecimal: (first << 6) | (second << 3) | third as "%2.2X", uncut, so a
// number too large for its bits shows in the result. "00" unless all three numbers are read.
std::string ParseRssi(std::string_view text);

}  // namespace corvex
