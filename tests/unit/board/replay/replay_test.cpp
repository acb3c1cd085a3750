// A board replaying a recording, driven by hand: texts written at chosen times, and what the
// board sends, millisecond by millisecond.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board_fixture.h"
#include "replay/recording.h"
#include "replay/replay_player.h"

namespace corvex::board {
namespace {

using std::chrono::milliseconds;
using Order = ReplayPlayer::Order;

// Recordings built by Replay start with this line and take one event per line after it, so
// divergence messages count the header as event 1: in kSession the identification write is event
// 4, and the place past the last line is event 11.
constexpr std::string_view kHeader =
    R"({"format":"corvex-recording","version":1,"program":"corvex-cli 1.2.3",)"
    R"("date":"2026-12-17T22:11:28Z","board":null})";

// What the board sent at a time, in ms from the replay's start.
struct Sent {
  // Counted from start_ and set by SentBetween to the first tick at which the text was ready.
  long ms;
  std::string text;
  bool operator==(const Sent&) const = default;
};

// GoogleTest picks up this overload to print a Sent in failure messages, as ms:"text".
void PrintTo(const Sent& sent, std::ostream* os) { *os << sent.ms << ":\"" << sent.text << '"'; }

// Under strict order a recorded write must match exactly, so tests write these same strings that
// the recordings hold.
const std::string kIdentify = Framed("FF");
const std::string kInventory = Framed("14040100");

// A greeting before the first write, an identification in two parts, output of the board's own
// after it, and an inventory.
const std::vector<std::string> kSession = {
    R"({"ms":0,"open":"COM5","device":"/dev/ttyUSB0"})",
    R"({"ms":2,"read":"HELLO\r\n"})",
    R"({"ms":10,"write":")" + kIdentify + R"("})",
    R"({"ms":19,"read":"MXD5230 EVM V1.0\r\n","parts":[[0,"MXD52"],[3,"30 EVM V1.0\r\n"]]})",
    R"({"ms":25,"read":"[s1]\r\n"})",
    R"({"ms":30,"write":")" + kInventory + R"("})",
    R"({"ms":32,"read":"[E007000012345678,5B]\r\n"})",
    R"({"ms":33,"read":""})",
    R"({"ms":40,"close":true})",
};

class ReplayTest : public BoardTest {
 protected:
  // Joins kHeader and the events into one recording, parses it and builds a board that replays it
  // in the given order; a parse failure reports the parser's error text.
  void Replay(const std::vector<std::string>& events, Order order = Order::kStrict) {
    std::string text(kHeader);
    for (const std::string& event : events) text += "\n" + event;
    std::string error;
    auto recording = ParseRecording(text, error);
    ASSERT_TRUE(recording) << error;
    BoardSetup setup;
    setup.replay = std::move(*recording);
    setup.replayOrder = order;
    Make(std::move(setup));
    start_ = now_;
    // A freshly loaded replay asks for the earliest possible deadline, and the Tick at start_ lets
    // events recorded before any write, such as the greeting at 2 ms, begin to play.
    ASSERT_EQ(board_->NextDeadline(), TimePoint::min());
    board_->Tick(start_);
  }

  // The host writes `text` at `atMs`; returns what the board sends from then to `untilMs`.
  std::vector<Sent> Write(const std::string& text, long atMs, long untilMs) {
    board_->Receive(text, start_ + milliseconds(atMs));
    return SentBetween(atMs, untilMs);
  }

  // Ticks every millisecond from fromMs to untilMs inclusive and takes whatever the board has
  // ready after each tick, so a reply's ms is the first millisecond it was available; quiet
  // milliseconds add nothing.
  std::vector<Sent> SentBetween(long fromMs, long untilMs) {
    std::vector<Sent> sent;
    for (long ms = fromMs; ms <= untilMs; ++ms) {
      const TimePoint at = start_ + milliseconds(ms);
      board_->Tick(at);
      std::string out = board_->TakeOutput(at);
      if (!out.empty()) sent.push_back({ms, std::move(out)});
    }
    return sent;
  }

  // Dereferences board_->Replay(), so it is only usable after Replay has built a replaying board.
  [[nodiscard]] const ReplayPlayer& Player() const { return *board_->Replay(); }

  TimePoint start_;
};

// Reads shift by the gap between the live and recorded write: identification at 100 against 10
// puts the read from 19 at 109, its part 3 ms in at 112, and [s1] from 25 at 115; the inventory at
// 300 against 30 brings 32 to 302, and the empty read sends nothing.
TEST_F(ReplayTest, AnswersEachWriteWithItsReadsAtTheRecordedPace) {
  Replay(kSession);
  EXPECT_EQ(SentBetween(0, 40), (std::vector<Sent>{{2, "HELLO\r\n"}}));
  EXPECT_EQ(Write(kIdentify, 100, 200),
            (std::vector<Sent>{{109, "MXD52"}, {112, "30 EVM V1.0\r\n"}, {115, "[s1]\r\n"}}));
  EXPECT_FALSE(Player().Done());
  EXPECT_EQ(Write(kInventory, 300, 400), (std::vector<Sent>{{302, "[E007000012345678,5B]\r\n"}}));
  EXPECT_TRUE(Player().Done());
  EXPECT_TRUE(board_->ReplayPlayed());
  EXPECT_EQ(Player().ExitStatus(), 0);
  EXPECT_EQ(Player().Summary(), "replayed 9 of 9 events");
  EXPECT_EQ(log_.str(), "");
}

// A wrong write gets no answer and ends the replay; only the open and the greeting had played,
// hence 2 of 9.
TEST_F(ReplayTest, ATextOutOfOrderStopsTheReplayAndIsReported) {
  Replay(kSession);
  SentBetween(0, 40);
  EXPECT_EQ(Write(kInventory, 100, 200), std::vector<Sent>{});
  EXPECT_TRUE(Player().Diverged());
  EXPECT_EQ(log_.str(), "COM3: replay diverged at event 4: expected " + kIdentify + ", got " +
                            kInventory + "\n");
  // What comes after a divergence is not answered, even what the recording held next.
  EXPECT_EQ(Write(kIdentify, 300, 400), std::vector<Sent>{});
  EXPECT_EQ(Player().ExitStatus(), 1);
  EXPECT_EQ(Player().Summary(), "replayed 2 of 9 events");
}

// After both recorded writes, a third text meets the end of the recording.
TEST_F(ReplayTest, ATextAfterTheLastWriteIsADivergence) {
  Replay(kSession);
  Write(kIdentify, 100, 200);
  Write(kInventory, 300, 400);
  Write(kIdentify, 500, 600);
  EXPECT_EQ(Player().Divergence(),
            "replay diverged at event 11: expected the end of the recording, got " + kIdentify);
  EXPECT_EQ(Player().ExitStatus(), 1);
}

// With no divergence the run still fails when the recording is not played to its end: open,
// greeting, write, its read and [s1] make 5 events, and the inventory write never comes.
TEST_F(ReplayTest, AWriteThatNeverCameFailsTheReplay) {
  Replay(kSession);
  Write(kIdentify, 100, 200);
  EXPECT_FALSE(Player().Diverged());
  EXPECT_FALSE(board_->ReplayPlayed());
  EXPECT_EQ(Player().ExitStatus(), 1);
  EXPECT_EQ(Player().Summary(), "replayed 5 of 9 events");
}

// A carriage return in the unexpected text is logged as \x0D.
TEST_F(ReplayTest, ControlCharactersOfADivergenceAreWrittenOut) {
  Replay(kSession);
  Write("AB\r", 100, 200);
  EXPECT_EQ(log_.str(),
            "COM3: replay diverged at event 4: expected " + kIdentify + ", got AB\\x0D\n");
}

// A poll repeated in a loop, first answered with an empty field, then with a tag.
const std::vector<std::string> kPolling = {
    R"({"ms":0,"write":")" + kInventory + R"("})",
    R"({"ms":5,"read":"[]\r\n"})",
    R"({"ms":100,"write":")" + kInventory + R"("})",
    R"({"ms":104,"read":"[E007000012345678,5B]\r\n"})",
    R"({"ms":200,"write":")" + kIdentify + R"("})",
    R"({"ms":201,"read":"MXD5230 EVM V1.0\r\n"})",
};

// By content, each write takes a recorded answer for its own text whatever the order: the
// identification gets its read 1 ms later, as at 200 and 201; the inventories get [] after 5 ms,
// then the tag after 4 ms, then [] after 5 ms twice more.
TEST_F(ReplayTest, ByContentRepeatedTextsTakeTheirRecordedAnswersInTurn) {
  Replay(kPolling, Order::kByContent);
  EXPECT_EQ(Write(kIdentify, 0, 50), (std::vector<Sent>{{1, "MXD5230 EVM V1.0\r\n"}}));
  EXPECT_EQ(Write(kInventory, 100, 150), (std::vector<Sent>{{105, "[]\r\n"}}));
  EXPECT_EQ(Write(kInventory, 200, 250), (std::vector<Sent>{{204, "[E007000012345678,5B]\r\n"}}));
  EXPECT_EQ(Write(kInventory, 300, 350), (std::vector<Sent>{{305, "[]\r\n"}}));
  EXPECT_EQ(Write(kInventory, 400, 450), (std::vector<Sent>{{405, "[]\r\n"}}));
  EXPECT_FALSE(Player().Diverged());
  EXPECT_EQ(Player().ExitStatus(), 0);
}

TEST_F(ReplayTest, ByContentATextNoWriteHoldsIsADivergence) {
  Replay(kPolling, Order::kByContent);
  Write(kInventory, 0, 50);
  Write(Framed("1410"), 100, 150);
  EXPECT_EQ(Player().Divergence(),
            "replay diverged at event 4: expected " + kInventory + ", got " + Framed("1410"));
  EXPECT_EQ(Player().ExitStatus(), 1);
}

// In strict order, the third inventory meets the identification write, event 6.
TEST_F(ReplayTest, InOrderARepeatedTextMustBeRecordedAsOften) {
  Replay(kPolling);
  Write(kInventory, 0, 50);
  Write(kInventory, 100, 150);
  EXPECT_EQ(Write(kInventory, 200, 250), std::vector<Sent>{});
  EXPECT_EQ(Player().Divergence(),
            "replay diverged at event 6: expected " + kIdentify + ", got " + kInventory);
}

// A password written as '*' matches whatever the host writes in its place, and nothing else.
TEST_F(ReplayTest, MaskedCharactersMatchAnyCharacter) {
  std::string masked = Framed("A211223344");
  // Puts '*' over the 8 characters from index 12 of the framed text, the place the host may fill
  // freely.
  masked.replace(12, 8, "********");
  const std::vector<std::string> events = {
      R"({"ms":0,"write":")" + masked + R"("})",
      R"({"ms":3,"read":"[00]\r\n"})",
      R"({"ms":10,"write":")" + masked + R"("})",
      R"({"ms":13,"read":"[00]\r\n"})",
  };
  Replay(events);
  EXPECT_EQ(Write(Framed("A2DEADBEEF"), 0, 10), (std::vector<Sent>{{3, "[00]\r\n"}}));
  // This text differs outside the mask, so the second recorded write, event 4, is not matched.
  Write(Framed("A3DEADBEEF"), 100, 110);
  EXPECT_EQ(Player().Divergence(),
            "replay diverged at event 4: expected " + masked + ", got " + Framed("A3DEADBEEF"));
}

// "00F" and a frame straight after it go as one write; the board cuts them in two texts.
TEST_F(ReplayTest, TwoTextsOfOneWriteMatchItTogether) {
  const std::vector<std::string> events = {
      R"({"ms":0,"write":"00F)" + kIdentify + R"("})",
      R"({"ms":2,"read":"[00]\r\nMXD5230 EVM V1.0\r\n"})",
  };
  Replay(events);
  // Sent in one Receive and cut by the board into two texts that together use up the single
  // recorded write.
  EXPECT_EQ(Write("00F" + kIdentify, 0, 10),
            (std::vector<Sent>{{2, "[00]\r\nMXD5230 EVM V1.0\r\n"}}));
  EXPECT_EQ(Player().ExitStatus(), 0);
}

TEST_F(ReplayTest, HalfAWriteThenAnotherTextIsADivergence) {
  const std::vector<std::string> events = {
      R"({"ms":0,"write":"00F)" + kIdentify + R"("})",
      R"({"ms":2,"read":"[00]\r\n"})",
  };
  Replay(events);
  // A prefix of the recorded write waits for the rest without diverging; a text that does not
  // continue it diverges at event 2.
  Write("00F", 0, 10);
  EXPECT_FALSE(Player().Diverged());
  Write(kInventory, 20, 30);
  EXPECT_EQ(Player().Divergence(),
            "replay diverged at event 2: expected 00F" + kIdentify + ", got " + kInventory);
}

TEST_F(ReplayTest, ARecordingWithoutWritesIsPlayedFromTheStart) {
  const std::vector<std::string> events = {
      R"({"ms":0,"open":"COM4","device":"/dev/ttyUSB1"})",
      R"({"ms":50,"read":"[s1]\r\n"})",
      R"({"ms":70,"read":"[s0]\r\n"})",
  };
  Replay(events);
  // With no write to wait for, reads play from the start at their recorded times.
  EXPECT_EQ(SentBetween(0, 100), (std::vector<Sent>{{50, "[s1]\r\n"}, {70, "[s0]\r\n"}}));
  EXPECT_TRUE(board_->ReplayPlayed());
  EXPECT_EQ(Player().ExitStatus(), 0);
}

}  // namespace
}  // namespace corvex::board
