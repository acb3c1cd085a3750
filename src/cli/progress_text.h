// The texts of corvex-cli's progress line: how far long work has come, one short line each.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::cli {

// "950 B/s", "12.3 kB/s", "1.5 MB/s".
std::string RateText(double bytesPerSecond);

// "42 s", "3 min 05 s", "2 h 07 min".
std::string DurationText(std::chrono::seconds length);

// "sent 1480 of 5000 bytes in 21 packets, 1.2 kB/s, 3 s left": the rate once `elapsed` has
// seen bytes go, the time left while some are still to go.
std::string SendProgressText(std::int64_t sent, std::int64_t total, int packets,
                             std::chrono::duration<double> elapsed);

// "received 1234 of 5000 bytes of NAME", or "received 1234 bytes of NAME" when the sender
// announced no size.
std::string ReceiveProgressText(std::string_view name, std::int64_t received,
                                std::optional<std::int64_t> announced);

// "compared 120 of 400 patterns of FILE".
std::string PatternProgressText(std::string_view path, int compared, int total);

// "running FILE line 12".
std::string ProgramLineText(std::string_view path, int lineNumber);

// "waiting for the board's reply to FRAME (3 s)", or "waiting for the board (3 s)" when no
// command has gone out.
std::string WaitText(std::string_view frame, std::chrono::seconds waited);

}  // namespace corvex::cli
