/*
 * Checks how a FrameParser cuts a stream of host text into ReceivedText items. Feed takes
 * characters with their arrival time and returns whatever it can close at once: complete frames,
 * the exit text and packets ended by ';'. Any other text stays pending until kDefaultSilence has
 * passed after its last character. Deadline reports that moment, and Expire, called at or after
 * it, closes the text as unframed or malformed.
 */
#include "frame_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace corvex::board {
namespace {

using std::chrono::milliseconds;
using Kind = ReceivedText::Kind;

class FrameParserTest : public ::testing::Test {
 protected:
  // Feeds the text and lets the line fall silent.
  std::vector<ReceivedText> FeedThenSilence(std::string_view text) {
    // Feed and Expire each return only what they closed themselves, so both lists are joined in
    // arrival order.
    auto done = parser_.Feed(text, t0_);
    auto late = parser_.Expire(t0_ + FrameParser::kDefaultSilence);
    done.insert(done.end(), late.begin(), late.end());
    return done;
  }

  FrameParser parser_;
  // The start time sits an hour past TimePoint(), so no test time is the clock's default value.
  const TimePoint t0_ = TimePoint() + std::chrono::hours(1);
};

TEST_F(FrameParserTest, CompleteFrameIsDeliveredWithoutWaitingForSilence) {
  // The frame is ten characters of header, the payload "FF" and the trailer "0000"; it closes as
  // soon as the last trailer character arrives.
  const auto done = parser_.Feed("0108000304FF0000", t0_);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, Kind::kFrame);
  EXPECT_EQ(done[0].payload, "FF");
  EXPECT_EQ(done[0].text, "0108000304FF0000");
  // Nothing is left pending, so there is no deadline.
  EXPECT_FALSE(parser_.Deadline().has_value());
}

TEST_F(FrameParserTest, FrameArrivingCharacterByCharacterCompletesOnItsLastCharacter) {
  const std::string frame = "010A0003041317000000";
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    // Every character but the last leaves the frame incomplete, so Feed returns nothing for it.
    EXPECT_TRUE(parser_.Feed(frame.substr(i, 1), t0_).empty()) << "after " << i + 1;
  }
  const auto done = parser_.Feed(frame.substr(frame.size() - 1), t0_);
  ASSERT_EQ(done.size(), 1u);
  // "010A000304" is the header, "131700" the payload and "0000" the trailer: 10 + 6 + 4 = 20
  // characters, and 0x0A is 20 halved.
  EXPECT_EQ(done[0].payload, "131700");
}

TEST_F(FrameParserTest, BackToBackFramesInOneWriteAreDeliveredOneByOne) {
  // The second frame starts right after the first one's trailer, and the parser resumes there
  // within the same call.
  const auto done = parser_.Feed("0108000304FF00000109000304120C0000", t0_);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].payload, "FF");
  EXPECT_EQ(done[1].payload, "120C");
}

TEST_F(FrameParserTest, TextWithoutFrameWaitsForSilence) {
  EXPECT_TRUE(parser_.Feed("XY", t0_).empty());
  EXPECT_TRUE(parser_.Feed("Z", t0_ + milliseconds(3)).empty());
  // The silence is counted from the last character, fed at 3 ms, not from the first character at
  // t0_.
  const TimePoint deadline = t0_ + milliseconds(3) + FrameParser::kDefaultSilence;
  EXPECT_EQ(parser_.Deadline(), deadline);
  // Expire closes text only once the deadline is reached; one nanosecond before it, nothing comes
  // out.
  EXPECT_TRUE(parser_.Expire(deadline - std::chrono::nanoseconds(1)).empty());
  const auto done = parser_.Expire(deadline);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, Kind::kUnframed);
  EXPECT_EQ(done[0].text, "XYZ");
  EXPECT_FALSE(parser_.Deadline().has_value());
}

// A host setting up NFC writes "00F" and its next frame without a pause.
TEST_F(FrameParserTest, ExitTextEndsAtOnceSoAFrameStraightAfterItIsItsOwn) {
  EXPECT_TRUE(parser_.Feed("00", t0_).empty());
  // "00F" is recognized although its characters come in two writes, and it closes at its last
  // character, so the frame after it starts clean.
  const auto done = parser_.Feed("F010A0003041000210000", t0_);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].kind, Kind::kUnframed);
  EXPECT_EQ(done[0].text, "00F");
  EXPECT_EQ(done[1].kind, Kind::kFrame);
  EXPECT_EQ(done[1].payload, "100021");
  EXPECT_FALSE(parser_.Deadline().has_value());
}

// A Digitest packet ends at its ';': a long run of them is not held up by a silence each.
TEST_F(FrameParserTest, DigitestPacketIsDeliveredAtItsSemicolon) {
  EXPECT_TRUE(parser_.Feed(".EFC:040", t0_).empty());
  // The packet spans both writes and closes at its ';' without waiting for any silence.
  const auto done = parser_.Feed(":C28;$", t0_);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, Kind::kUnframed);
  EXPECT_EQ(done[0].text, ".EFC:040:C28;");
  // What follows ("$") still waits for silence.
  EXPECT_TRUE(parser_.Deadline().has_value());
}

// A ';' means nothing in a text that is no packet.
TEST_F(FrameParserTest, SemicolonInOtherTextsWaitsForSilence) {
  EXPECT_TRUE(parser_.Feed("AB;", t0_).empty());
  // "AB;" stays pending, so a deadline is still set for it.
  EXPECT_TRUE(parser_.Deadline().has_value());
}

struct SilenceCase {
  std::string text;
  Kind kind;
  BoardError error;
  std::string payload;
};

// gtest shows the parameter as its quoted text in test names and failure messages.
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FrameParserSilenceTest : public FrameParserTest,
                               public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(FrameParserSilenceTest, TextEndedBySilenceIsClassified) {
  const SilenceCase& c = GetParam();
  // Each case's text arrives in one write and is closed by the silence after it.
  const auto done = FeedThenSilence(c.text);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, c.kind);
  EXPECT_EQ(done[0].text, c.text);
  // The error field is compared only for malformed text; the other cases leave it unset.
  if (c.kind == Kind::kMalformed) {
    EXPECT_EQ(done[0].error, c.error);
  }
  EXPECT_EQ(done[0].payload, c.payload);
}

// In these cases the texts starting "01" end up as frames or malformed, while "0F" and "XYZ" stay
// unframed. A changed fixed header byte, a non-zero trailer or a non-hex character ("G") gives
// kMalformed. A character count that disagrees with the length pairs gives kLengthMismatch:
// "0109..." claims nine pairs for eight, "0107..." seven, "0108010304..." 0x0108, and
// "0108000304FF000" is one character short. "01" and "0108" are too short to hold a header at all.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameParserSilenceTest,
    ::testing::Values(
        SilenceCase{"0F", Kind::kUnframed, {}, ""}, SilenceCase{"XYZ", Kind::kUnframed, {}, ""},
        // A host rounds the length of an odd payload down.
        SilenceCase{"0108000304ABC0000", Kind::kFrame, {}, "ABC"},
        SilenceCase{"0108000304FF1111", Kind::kMalformed, BoardError::kMalformed, ""},
        SilenceCase{"0108000504FF0000", Kind::kMalformed, BoardError::kMalformed, ""},
        SilenceCase{"01G8000304FF0000", Kind::kMalformed, BoardError::kMalformed, ""},
        SilenceCase{"0108000304FF000", Kind::kMalformed, BoardError::kLengthMismatch, ""},
        SilenceCase{"0109000304FF0000", Kind::kMalformed, BoardError::kLengthMismatch, ""},
        SilenceCase{"0107000304FF0000", Kind::kMalformed, BoardError::kLengthMismatch, ""},
        SilenceCase{"0108010304FF0000", Kind::kMalformed, BoardError::kLengthMismatch, ""},
        SilenceCase{"0108", Kind::kMalformed, BoardError::kLengthMismatch, ""},
        SilenceCase{"01", Kind::kMalformed, BoardError::kLengthMismatch, ""}));

TEST_F(FrameParserTest, OverlongTextIsReportedOnceAndSwallowedUntilSilence) {
  // The flood runs 500 characters past the bound, all in one write.
  const std::string flood(FrameParser::kMaxTextChars + 500, 'A');
  const auto done = parser_.Feed(flood, t0_);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].kind, Kind::kMalformed);
  EXPECT_EQ(done[0].error, BoardError::kOverflow);
  // Only the first kMaxTextChars characters are kept in the single report; the rest is dropped.
  EXPECT_EQ(done[0].text.size(), FrameParser::kMaxTextChars);

  // Even a well-formed frame is swallowed while the overflowed text has not yet fallen silent.
  EXPECT_TRUE(parser_.Feed("0108000304FF0000", t0_ + milliseconds(1)).empty());
  // The silence ending the swallowed text counts from the frame fed at 1 ms, and closing it
  // reports nothing more.
  EXPECT_TRUE(parser_.Expire(t0_ + milliseconds(1) + FrameParser::kDefaultSilence).empty());

  // After that silence the parser works as before, and a frame closes again at its last character.
  const auto after = parser_.Feed("0108000304FF0000", t0_ + milliseconds(10));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].payload, "FF");
}

TEST_F(FrameParserTest, LongestHostFrameFitsTheBound) {
  // A host payload stays below 2100 characters.
  const std::string payload(2098, 'A');
  const std::string frame = "01200403" + std::string("04") + payload + "0000";
  // The length pairs "2004" hold the frame's character count halved, low byte first: 8 + 2 + 2098
  // + 4 = 2112 characters, and 2112 / 2 = 1056 = 0x0420.
  ASSERT_EQ(frame.size() / 2, 0x0420u);
  const auto done = parser_.Feed(frame, t0_);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].payload, payload);
}

}  // namespace
}  // namespace corvex::board
