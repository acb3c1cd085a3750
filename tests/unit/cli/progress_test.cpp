/*
 * Checks the progress wording and the one-line progress display on a terminal. The text functions
 * are pure, so one parameterized test compares their results with expected strings. ProgressLine
 * writes to a stringbuf and takes its clock and terminal width from lambdas, so the tests move
 * time and change columns directly. Due paces redraws, ShowWork draws the work's text, the
 * Exchange calls add a wait note after a delay and take it away again, and ClearsProgressLine
 * clears the line before other output on a stream.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "progress_line.h"
#include "progress_text.h"

namespace corvex::cli {
namespace {

using namespace std::chrono_literals;

struct TextCase {
  const char* name;
  std::string text;
  std::string expected;
};

// Gives each case its label in gtest's messages instead of a byte dump of the struct.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ProgressTextTest : public ::testing::TestWithParam<TextCase> {};

// The text is computed when the case values are built, so each case only compares two strings
// already made.
TEST_P(ProgressTextTest, ReadsAsExpected) { EXPECT_EQ(GetParam().text, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Rates, ProgressTextTest,
    ::testing::Values(TextCase{"Nothing", RateText(0), "0 B/s"},
                      TextCase{"Bytes", RateText(950), "950 B/s"},
                      TextCase{"JustUnderAKilobyte", RateText(999.4), "999 B/s"},
                      TextCase{"RoundsUpToAKilobyte", RateText(999.6), "1.0 kB/s"},
                      TextCase{"Kilobytes", RateText(12345), "12.3 kB/s"},
                      TextCase{"JustUnderAMegabyte", RateText(999949), "999.9 kB/s"},
                      TextCase{"RoundsUpToAMegabyte", RateText(999960), "1.0 MB/s"},
                      TextCase{"Megabytes", RateText(1.5e6), "1.5 MB/s"}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a minute only seconds are shown, under an hour minutes with two-digit seconds, and from an
// hour hours with two-digit minutes and no seconds: 185 s reads 3 min 05 s and 7620 s reads 2 h 07
// min.
INSTANTIATE_TEST_SUITE_P(Durations, ProgressTextTest,
                         ::testing::Values(TextCase{"None", DurationText(0s), "0 s"},
                                           TextCase{"Seconds", DurationText(59s), "59 s"},
                                           TextCase{"AMinute", DurationText(60s), "1 min 00 s"},
                                           TextCase{"Minutes", DurationText(185s), "3 min 05 s"},
                                           TextCase{"JustUnderAnHour", DurationText(3599s),
                                                    "59 min 59 s"},
                                           TextCase{"AnHour", DurationText(3600s), "1 h 00 min"},
                                           TextCase{"Hours", DurationText(7620s), "2 h 07 min"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rate and time left appear only once bytes have been sent over a nonzero time, so HeaderOnly,
// NoTimeYet and EmptyFile show counts alone; Slow runs at 74 B/s with 999926 bytes left, about
// 13513 s, shown as 3 h 45 min; AllSent gives 5000 B over 2 s as 2.5 kB/s with no time left;
// OneByte gives 1 B over 0.5 s as 2 B/s and a singular byte.
INSTANTIATE_TEST_SUITE_P(
    Sending, ProgressTextTest,
    ::testing::Values(
        TextCase{"HeaderOnly", SendProgressText(0, 5000, 1, 0.1s),
                 "sent 0 of 5000 bytes in 1 packet"},
        TextCase{"NoTimeYet", SendProgressText(74, 148, 2, 0s),
                 "sent 74 of 148 bytes in 2 packets"},
        // 3520 bytes left at 1480 B/s: 2.4 s, and a time left is never less than it will be.
        TextCase{"Midway", SendProgressText(1480, 5000, 21, 1s),
                 "sent 1480 of 5000 bytes in 21 packets, 1.5 kB/s, 3 s left"},
        TextCase{"Slow", SendProgressText(74, 1000000, 2, 1s),
                 "sent 74 of 1000000 bytes in 2 packets, 74 B/s, 3 h 45 min left"},
        TextCase{"AllSent", SendProgressText(5000, 5000, 69, 2s),
                 "sent 5000 of 5000 bytes in 69 packets, 2.5 kB/s"},
        TextCase{"OneByte", SendProgressText(1, 1, 2, 0.5s),
                 "sent 1 of 1 byte in 2 packets, 2 B/s"},
        TextCase{"EmptyFile", SendProgressText(0, 0, 1, 1s), "sent 0 of 0 bytes in 1 packet"}),
    [](const auto& info) { return std::string(info.param.name); });

// The received text drops "of N" when no size was announced, and a wait whose request text is
// empty names no request.
INSTANTIATE_TEST_SUITE_P(
    Work, ProgressTextTest,
    ::testing::Values(
        TextCase{"ReceivedOfAnnounced", ReceiveProgressText("a.txt", 1234, 5000),
                 "received 1234 of 5000 bytes of a.txt"},
        TextCase{"ReceivedOfNoSize", ReceiveProgressText("a.txt", 1234, std::nullopt),
                 "received 1234 bytes of a.txt"},
        TextCase{"Patterns", PatternProgressText("logic.tpat", 12, 40),
                 "compared 12 of 40 patterns of logic.tpat"},
        TextCase{"ProgramLine", ProgramLineText("demo.tp", 7), "running demo.tp line 7"},
        TextCase{"WaitForAReply", WaitText("0108000304FF0000", 3s),
                 "waiting for the board's reply to 0108000304FF0000 (3 s)"},
        TextCase{"WaitBeforeAnyCommand", WaitText("", 2s), "waiting for the board (2 s)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A carriage return to the first column followed by the ANSI erase-to-end-of-line sequence, which
// is all that taking the line away writes.
constexpr std::string_view kClear = "\r\033[K";

// A line on a terminal of 40 columns, its clock moved by the test.
class ProgressLineTest : public ::testing::Test {
 protected:
  // Each draw goes back to the start of the line, writes the text, then erases whatever an older,
  // longer text left to its right.
  static std::string Drawn(std::string_view text) { return "\r" + std::string(text) + "\033[K"; }

  // What the terminal received since the last call.
  std::string Take() {
    std::string text = terminal.str();
    terminal.str("");
    return text;
  }

  // As a command reports: the text is built only when the line is due.
  void Report(const std::string& text) {
    if (line.Due()) line.ShowWork(text);
  }

  std::chrono::steady_clock::time_point now;
  int columns = 40;
  std::stringbuf terminal;
  // Declared last so that terminal, now and columns already exist when the line is built; the
  // lambdas read now and columns on every call, which is how the tests move time and width, and
  // now starts at the clock's epoch.
  ProgressLine line{terminal, [this] { return now; }, [this] { return columns; }};
};

TEST_F(ProgressLineTest, RedrawsAtMostOncePerInterval) {
  Report("line 1");
  now += 100ms;
  Report("line 2");
  now += ProgressLine::kRedrawInterval - 100ms - 1ms;
  Report("line 3");
  now += 1ms;
  Report("line 4");
  // Only the first report and the one a full interval later are drawn: at 100 ms and at the
  // interval minus 1 ms it is still too early, so a redraw is due once at least kRedrawInterval
  // has passed since the last one.
  EXPECT_EQ(Take(), Drawn("line 1") + Drawn("line 4"));
}

TEST_F(ProgressLineTest, StaysOnePrintableLineShortOfTheLastColumn) {
  columns = 12;
  // At 12 columns the line holds 11 characters: the newline is shown as the four characters \x0A,
  // so "a.tp", the escape and "lin" fill it.
  line.ShowWork("a.tp\nline 1234567");
  EXPECT_EQ(Take(), Drawn("a.tp\\x0Alin"));
}

TEST_F(ProgressLineTest, ClearsOnlyWhatItShows) {
  line.Clear();
  // Clearing with nothing on the line writes nothing, and after one clear a second one is silent
  // too.
  EXPECT_EQ(Take(), "");
  line.ShowWork("line 1");
  line.Clear();
  line.Clear();
  EXPECT_EQ(Take(), Drawn("line 1") + std::string(kClear));
}

TEST_F(ProgressLineTest, ALongWaitSaysWhatItWaitsForUntilTheExchangeEnds) {
  line.ShowWork("line 7");
  Take();
  line.ExchangeStarted();
  now += ProgressLine::kWaitShownAfter - 1ms;
  line.ExchangeWaiting("0108000304FF0000");
  // Just short of kWaitShownAfter after ExchangeStarted, the wait is still hidden.
  EXPECT_EQ(Take(), "");
  now += 1ms;
  line.ExchangeWaiting("0108000304FF0000");
  now += 500ms;
  line.ExchangeWaiting("0108000304FF0000");
  // The two calls after the wait became visible gave the terminal a single draw: the work's text,
  // then the wait note, cut to 39 characters so the line stays one short of 40 columns.
  EXPECT_EQ(Take(), Drawn("line 7; waiting for the board's reply t"));
  columns = 80;
  now += 500ms;
  line.ExchangeWaiting("0108000304FF0000");
  // With 80 columns the same note fits whole, including the elapsed seconds.
  EXPECT_EQ(Take(), Drawn("line 7; waiting for the board's reply to 0108000304FF0000 (3 s)"));
  line.ExchangeEnded();
  // The work's next report is drawn at once.
  Report("line 8");
  EXPECT_EQ(Take(), Drawn("line 7") + Drawn("line 8"));
}

TEST_F(ProgressLineTest, AShortWaitShowsNothing) {
  line.ExchangeStarted();
  now += 1900ms;
  line.ExchangeWaiting("0108000304FF0000");
  line.ExchangeEnded();
  now += 1s;
  line.ExchangeWaiting("0108000304FF0000");
  // A wait that ends before it is shown leaves no trace, and a waiting call after ExchangeEnded
  // draws nothing either.
  EXPECT_EQ(Take(), "");
}

TEST_F(ProgressLineTest, AWaitAloneIsTakenAwayWhenItEnds) {
  line.ExchangeStarted();
  now += 2s;
  line.ExchangeWaiting("");
  line.ExchangeEnded();
  // With no work text to go back to, ending a shown wait clears the line instead of redrawing it.
  EXPECT_EQ(Take(), Drawn("waiting for the board (2 s)") + std::string(kClear));
}

TEST_F(ProgressLineTest, OtherOutputStartsOnAClearedLine) {
  std::ostream errors(&terminal);
  {
    // The guard is tied to the errors stream; only the first write after a draw clears the line,
    // and the later writes, inside or after the guard's scope, go out unchanged.
    const ClearsProgressLine clears(errors, line);
    line.ShowWork("line 1");
    errors << "corvex-cli: no reply" << std::endl;
    errors << "more\n";
  }
  errors << "after";
  EXPECT_EQ(Take(), Drawn("line 1") + std::string(kClear) + "corvex-cli: no reply\nmore\nafter");
}

TEST(DisabledProgressLineTest, DrawsNothing) {
  // A default-built line has no terminal to draw on: it reports that it is never due, and the
  // other calls must simply run through.
  ProgressLine line;
  EXPECT_FALSE(line.Due());
  line.ShowWork("line 1");
  line.ExchangeStarted();
  line.ExchangeWaiting("");
  line.ExchangeEnded();
}

}  // namespace
}  // namespace corvex::cli
