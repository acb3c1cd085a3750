/*
 * Builds the short English texts of the progress line: rates, durations, and the send, receive,
 * pattern, program-line and wait reports. Each function formats its numbers with FormatText or
 * std::to_string and adds nouns through Counted, which picks singular or plural by the count.
 * SendProgressText builds on RateText and DurationText, and WaitText builds on DurationText.
 */
#include "progress_text.h"

#include <cmath>

#include "text/format_text.h"

namespace corvex::cli {
namespace {

// "1 packet", "2 packets".
std::string Counted(std::int64_t count, std::string_view noun) {
  // Only a count of exactly 1 is singular, so 0 gives "0 bytes".
  return std::to_string(count) + ' ' + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace

std::string RateText(double bytesPerSecond) {
  // The limits lie where the rounded figure would reach the next unit.
  if (bytesPerSecond < 999.5) return FormatText("%.0f B/s", bytesPerSecond);
  // 999949 prints "999.9 kB/s"; 999950 would round to 1000.0 kB/s and so prints "1.0 MB/s".
  if (bytesPerSecond < 999950.0) return FormatText("%.1f kB/s", bytesPerSecond / 1000.0);
  return FormatText("%.1f MB/s", bytesPerSecond / 1000000.0);
}

std::string DurationText(std::chrono::seconds length) {
  const auto seconds = static_cast<long long>(length.count());
  if (seconds < 60) return FormatText("%lld s", seconds);
  // %02lld pads the seconds: 185 s gives "3 min 05 s".
  if (seconds < 3600) return FormatText("%lld min %02lld s", seconds / 60, seconds % 60);
  // Leftover seconds are dropped: 7625 s is 2 h with 425 s left over, which is 7 whole minutes, so
  // "2 h 07 min".
  return FormatText("%lld h %02lld min", seconds / 3600, seconds % 3600 / 60);
}

std::string SendProgressText(std::int64_t sent, std::int64_t total, int packets,
                             std::chrono::duration<double> elapsed) {
  std::string text = "sent " + std::to_string(sent) + " of " + Counted(total, "byte") + " in " +
                     Counted(packets, "packet");
  // No rate is shown before any byte has gone or any time has passed; this also keeps the division
  // below away from zero.
  if (sent <= 0 || elapsed.count() <= 0) return text;
  const double rate = static_cast<double>(sent) / elapsed.count();
  text += ", " + RateText(rate);
  if (sent < total) {
    // Rounded up so that the estimate never reads 0 s while bytes remain: 3520 bytes at 1200 B/s
    // take 2.93 s, shown as "3 s".
    const auto left = static_cast<long long>(std::ceil(static_cast<double>(total - sent) / rate));
    text += ", " + DurationText(std::chrono::seconds(left)) + " left";
  }
  return text;
}

std::string ReceiveProgressText(std::string_view name, std::int64_t received,
                                std::optional<std::int64_t> announced) {
  // Without an announced size the total is left out entirely.
  const std::string count = announced
                                ? std::to_string(received) + " of " + Counted(*announced, "byte")
                                : Counted(received, "byte");
  return "received " + count + " of " + std::string(name);
}

std::string PatternProgressText(std::string_view path, int compared, int total) {
  return "compared " + std::to_string(compared) + " of " + Counted(total, "pattern") + " of " +
         std::string(path);
}

std::string ProgramLineText(std::string_view path, int lineNumber) {
  return "running " + std::string(path) + " line " + std::to_string(lineNumber);
}

std::string WaitText(std::string_view frame, std::chrono::seconds waited) {
  const std::string what =
      frame.empty() ? std::string("the board") : "the board's reply to " + std::string(frame);
  return "waiting for " + what + " (" + DurationText(waited) + ")";
}

}  // namespace corvex::cli
