// Log files and recordings read into exchanges: every line form the program writes, and the
// lines it never writes.
#include "decode/trace_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "decode/exchange_text.h"
#include "decode/frame_text.h"
#include "decode/line_stream.h"

namespace corvex::decode {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Collects what the decoder hands out: each finished exchange, and each line it could not read, as
// a pair of line number and reason.
struct Decoded {
  std::vector<DecodedExchange> exchanges;
  std::vector<std::pair<int, std::string>> malformed;
};

// Runs the whole text through the path a file takes: ForEachLine splits it, each line goes to
// FeedLine, and Finish ends it; a given protocol replaces the decoder's own choice.
Decoded Decode(std::string_view text, std::optional<TraceProtocol> protocol = std::nullopt) {
  Decoded decoded;
  TraceDecoder decoder(
      protocol, [&](DecodedExchange&& exchange) { decoded.exchanges.push_back(exchange); },
      [&](int line, std::string_view why) { decoded.malformed.emplace_back(line, why); });
  std::istringstream in{std::string(text)};
  // Lines cut for length are ignored here; only LineStreamTest looks at them.
  ForEachLine(
      in, [&](std::string_view line) { decoder.FeedLine(line); }, [](int) {});
  // Called once after the last line, so the decoder can hand over what it still holds.
  decoder.Finish();
  return decoded;
}

// As the log writes them: the time, a tab, the text, CR LF.
std::string LogLine(std::string_view text) {
  return std::string("10:00:00.000\t").append(text).append("\r\n");
}

TEST(TraceDecoderTest, AFrameTakesItsReplyAndTheLinesAroundIt) {
  const Decoded decoded = Decode(LogLine("... register read") + LogLine("--> 010900030412000000") +
                                 LogLine("COM3") + LogLine("<-- [21]\r\n"));
  ASSERT_THAT(decoded.malformed, ElementsAre());
  ASSERT_EQ(decoded.exchanges.size(), 1U);
  const DecodedExchange& exchange = decoded.exchanges[0];
  // Lines count from 1; the exchange takes the number of its frame line, not of the context line
  // before it.
  EXPECT_EQ(exchange.line, 2);
  EXPECT_EQ(exchange.time, "10:00:00.000");
  EXPECT_EQ(exchange.sent, "010900030412000000");
  // Only the text after the time stamp's tab is kept; lines before the frame are its context, and
  // lines between frame and reply are kept apart from them.
  EXPECT_THAT(exchange.context, ElementsAre("... register read"));
  EXPECT_THAT(exchange.between, ElementsAre("COM3"));
  ASSERT_EQ(exchange.readings.size(), 1U);
  EXPECT_EQ(exchange.readings[0].request.name, "register read");
  ASSERT_EQ(exchange.replies.size(), 1U);
  // The reply's own CR LF makes a second, empty line in the file; both are the reply's.
  EXPECT_EQ(exchange.replies[0].text, "[21]\r\n");
  // The reply's number is that of its first line, 4, not of the empty line its CR LF spills into.
  EXPECT_EQ(exchange.replies[0].line, 4);
  EXPECT_EQ(exchange.replies[0].readings[0].FieldValue("register 00 Chip Status Control"), "21");
}

TEST(TraceDecoderTest, LinesAfterAFrameThatIsNeverAnsweredAreKeptInBoundedBlocks) {
  std::string log = LogLine("--> 0108000304FF0000");
  // 2500 lines against a limit of 1000 per exchange must spread over at least three exchanges.
  for (int i = 0; i < 2500; ++i) log += LogLine("... wait");
  const Decoded decoded = Decode(log);
  std::size_t kept = 0;
  for (const DecodedExchange& exchange : decoded.exchanges) {
    EXPECT_LE(exchange.between.size() + exchange.context.size(), 1000U);
    kept += exchange.between.size() + exchange.context.size();
  }
  // The total shows that no line is lost when a block is closed.
  EXPECT_EQ(kept, 2500U);
  // The frame stays with the first block.
  EXPECT_EQ(decoded.exchanges.front().sent, "0108000304FF0000");
}

TEST(TraceDecoderTest, EveryReplyFormOfTheLogIsRead) {
  const Decoded decoded =
      Decode(LogLine("--> 0109000304FF0000") + LogLine("*** Read TIMEOUT ***") +
             LogLine("<-- (late, dropped) MXD5230 EVM 1.2") + LogLine("--> 010900030412010000") +
             LogLine("<.- [02]") + LogLine("<.- [03]"));
  // The time-out and the late line both answer the first frame, [02] answers the second, and [03]
  // opens a third exchange of its own.
  ASSERT_EQ(decoded.exchanges.size(), 3U);
  const auto& timedOut = decoded.exchanges[0].replies;
  ASSERT_EQ(timedOut.size(), 2U);
  EXPECT_EQ(timedOut[0].kind, ReplyKind::kTimeout);
  EXPECT_EQ(timedOut[0].readings[0].name, "no reply");
  EXPECT_EQ(timedOut[1].kind, ReplyKind::kLate);
  // A late reply's text is still read, here as the board's name, with a note that it was dropped.
  EXPECT_EQ(timedOut[1].readings[0].FieldValue("board"), "MXD5230 EVM 1.2");
  EXPECT_THAT(timedOut[1].readings[0].notes, ElementsAre(HasSubstr("dropped")));
  // A polled answer to a frame joins it; the next is the board speaking unasked, read as an
  // answer to the last frame.
  EXPECT_EQ(decoded.exchanges[1].replies[0].kind, ReplyKind::kPolled);
  const DecodedExchange& unasked = decoded.exchanges[2];
  EXPECT_EQ(unasked.sent, "");
  // An unasked answer takes the number of its own line, 6, since it has no frame line.
  EXPECT_EQ(unasked.line, 6);
  EXPECT_EQ(unasked.replies[0].readings[0].FieldValue("register 01 ISO Control"), "03");
}

TEST(TraceDecoderTest, APolledAnswerReadInPiecesIsOneReply) {
  // An acknowledgement read a character at a time, then the line end in a read of its own.
  const Decoded decoded = Decode(LogLine("--> 0112000304D40AD4160040084B41B4DB0000") +
                                 LogLine("<.- [") + LogLine("<.- 0") + LogLine("<.- 0") +
                                 LogLine("<.- ]") + LogLine("<.- \r\n") + LogLine("<.- [00]"));
  ASSERT_EQ(decoded.exchanges.size(), 2U);
  ASSERT_EQ(decoded.exchanges[0].replies.size(), 1U);
  EXPECT_EQ(decoded.exchanges[0].replies[0].text, "[00]\r\n");
  EXPECT_EQ(decoded.exchanges[0].replies[0].line, 2);
  EXPECT_EQ(decoded.exchanges[0].replies[0].readings[0].name, "acknowledged");
  // Once closed, the next polled answer is the board speaking again.
  EXPECT_EQ(decoded.exchanges[1].sent, "");
}

// The same frame bytes read differently depending on the set-up frame sent before them in the
// file.
TEST(TraceDecoderTest, TheProtocolSetUpReadsItsOwnCommandsFirst) {
  const std::string leaveForIso = LogLine("--> 010A0003041000210000");
  // Without an NFC set-up before it, the write is the board's register write.
  EXPECT_EQ(Decode(leaveForIso).exchanges[0].readings[0].request.name, "register write");
  // The first frame here is the set-up, and its own reading already names the NFC initiator mode.
  const Decoded afterSetUp = Decode(LogLine("--> 010C00030410002101310000") + leaveForIso);
  ASSERT_EQ(afterSetUp.exchanges.size(), 2U);
  EXPECT_THAT(afterSetUp.exchanges[0].readings[0].request.FieldValue("register 01 ISO Control"),
              HasSubstr("NFC initiator"));
  EXPECT_EQ(afterSetUp.exchanges[1].readings[0].request.name, "NFC leave for ISO");
}

TEST(TraceDecoderTest, WithoutTheSetUpEveryProtocolThatCouldHaveSentARequestIsNamed) {
  // "18" "0020" "05": a 15693 Read Single Block of block 05, or EPC's Lock Block word.
  const std::string request = LogLine("--> 010B000304180020050000") + LogLine("<-- [00]");
  const Decoded unknownSetUp = Decode(request);
  const DecodedExchange& exchange = unknownSetUp.exchanges[0];
  // With no set-up in the file there is one reading per candidate protocol, 15693 first and EPC
  // second, and the reply is read both ways too.
  ASSERT_EQ(exchange.readings.size(), 2U);
  EXPECT_EQ(exchange.readings[0].protocol, TraceProtocol::k15693);
  EXPECT_EQ(exchange.readings[1].protocol, TraceProtocol::kEpc);
  EXPECT_THAT(exchange.protocolNote, HasSubstr("set-up is not in the file"));
  EXPECT_EQ(exchange.replies[0].readings.size(), 2U);
  EXPECT_THAT(ExchangeText(exchange), HasSubstr("as EPC: EPC Lock Block"));

  // A protocol given from outside leaves one reading and no note.
  const Decoded forced = Decode(request, TraceProtocol::kEpc);
  ASSERT_EQ(forced.exchanges[0].readings.size(), 1U);
  EXPECT_EQ(forced.exchanges[0].readings[0].protocol, TraceProtocol::kEpc);
  EXPECT_EQ(forced.exchanges[0].protocolNote, "");

  // A set-up frame differing from the NFC one in a single byte selects EPC for the request after
  // it.
  const Decoded setUp = Decode(LogLine("--> 010C00030410002101140000") + request);
  EXPECT_EQ(setUp.exchanges[1].readings[0].protocol, TraceProtocol::kEpc);
}

TEST(TraceDecoderTest, AReplyOverSeveralLinesIsOneReply) {
  // Lines without a time stamp continue the line before them and are joined with CR LF, so the
  // final empty line adds nothing after the last CR LF.
  const Decoded decoded =
      Decode(LogLine("--> 0108000304FE0000") + "10:00:00.100\t<-- first\r\nsecond\r\n\r\n");
  ASSERT_EQ(decoded.exchanges.size(), 1U);
  EXPECT_EQ(decoded.exchanges[0].replies[0].text, "first\r\nsecond\r\n");
}

TEST(TraceDecoderTest, TheBoardsErrorReportIsShownAsSuch) {
  // The bracketed "x06" reads as the board's error report, keeping "x06" as its code.
  const Decoded decoded = Decode(LogLine("--> 010900030412090000") + LogLine("<-- [x06]"));
  const Explanation& reply = decoded.exchanges[0].replies[0].readings[0];
  EXPECT_EQ(reply.name, "board error report");
  EXPECT_EQ(reply.FieldValue("code"), "x06");
}

TEST(TraceDecoderTest, WhatNothingNamesIsShownRawNeverDropped) {
  const Decoded decoded = Decode(LogLine("--> 010900030499000000") + LogLine("<-- [4711]"));
  ASSERT_EQ(decoded.exchanges.size(), 1U);
  const DecodedExchange& exchange = decoded.exchanges[0];
  EXPECT_FALSE(exchange.readings[0].request.known);
  // The unknown request keeps its whole payload, "9900", as a raw field.
  EXPECT_EQ(exchange.readings[0].request.FieldValue("raw"), "9900");
  EXPECT_FALSE(exchange.replies[0].readings[0].known);
  EXPECT_THAT(ExchangeText(exchange), HasSubstr("unknown"));
}

TEST(TraceDecoderTest, LinesThatAreNoLogLinesAreNamedWithTheirNumber) {
  const Decoded decoded =
      Decode("garbage before any entry\n" + LogLine("--> 0108000304FF0000") + "\n");
  EXPECT_THAT(decoded.malformed, ElementsAre(std::pair<int, std::string>(
                                     1, "no time stamp, and no log line before it to continue")));
  ASSERT_EQ(decoded.exchanges.size(), 1U);
}

TEST(TraceDecoderTest, ARecordingReadsAsTheLogDoes) {
  // Each JSON line is one event: open and time-out settings become context, a write is a frame, a
  // read is its reply, and close ends up in an exchange of its own.
  const Decoded decoded = Decode(
      R"({"format":"corvex-recording","version":1,"program":"corvex-cli 0.1.0","board":null})"
      "\n"
      R"({"ms":1,"open":"COM3","device":"/tmp/ports/COM3"})"
      "\n"
      R"({"ms":1,"timeouts":[100,20,500,20,100]})"
      "\n"
      R"({"ms":2,"write":"010900030412000000"})"
      "\n"
      R"({"ms":5,"read":"[21]\r\n","parts":[{"ms":5,"text":"[2"},{"ms":6,"text":"1]\r\n"}]})"
      "\n"
      R"({"ms":105,"write":"0108000304FF0000"})"
      "\n"
      R"({"ms":605,"read":""})"
      "\n"
      "not json\n"
      R"({"ms":700,"close":true})"
      "\n");
  EXPECT_THAT(decoded.malformed, ElementsAre(std::pair<int, std::string>(8, "not a JSON object")));
  ASSERT_EQ(decoded.exchanges.size(), 3U);
  EXPECT_THAT(decoded.exchanges[0].context,
              ElementsAre("open COM3 (/tmp/ports/COM3)", "time-outs [100,20,500,20,100]"));
  // The time is the write's ms value, here 2.
  EXPECT_EQ(decoded.exchanges[0].time, "2 ms");
  EXPECT_EQ(decoded.exchanges[0].replies[0].readings[0].name, "register value");
  // The empty read after the second write is read as a time-out.
  EXPECT_EQ(decoded.exchanges[1].replies[0].kind, ReplyKind::kTimeout);
  EXPECT_THAT(decoded.exchanges[2].context, ElementsAre("close"));
}

// One input for UnwrapFrame, with whether it is framed, the payload it yields and whether a
// problem is reported.
struct FrameCase {
  std::string text;
  bool framed;
  std::string payload;
  bool problem;
};

class UnwrapFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(UnwrapFrameTest, TakesTheFrameApart) {
  const FrameText frame = UnwrapFrame(GetParam().text);
  EXPECT_EQ(frame.framed, GetParam().framed);
  EXPECT_EQ(frame.payload, GetParam().payload);
  // A problem is any non-empty problem text.
  EXPECT_EQ(!frame.problem.empty(), GetParam().problem);
}

// The second case has one byte more than the first under the same header, which still gives the
// payload but reports a problem; text that is too short, a changed fifth byte or non-hex digits
// are not framed at all.
INSTANTIATE_TEST_SUITE_P(Frames, UnwrapFrameTest,
                         ::testing::Values(FrameCase{"0108000304FF0000", true, "FF", false},
                                           FrameCase{"01080003040ABC0000", true, "0ABC", true},
                                           // An odd payload rounds the length down.
                                           FrameCase{"0108000304ABC0000", true, "ABC", false},
                                           FrameCase{"00F", false, "", false},
                                           FrameCase{"$", false, "", false},
                                           FrameCase{"0108000305FF0000", false, "", false},
                                           FrameCase{"01XY000304FF0000", false, "", false}));

TEST(TraceDecoderTest, ALineUnderTheMouseIsExplainedWithItsPartner) {
  // Lines of the pane count from 0, so 1 to 3 are the frame, the reply and the empty line its CR
  // LF makes.
  const std::string pane = LogLine("... read") + LogLine("--> 010900030412000000") +
                           LogLine("<-- [21]\r\n") + LogLine("Sample 1 has 0 errors");
  for (const std::size_t line : {1U, 2U, 3U}) {
    const auto text = ExplainLogLine(pane, line);
    ASSERT_TRUE(text.has_value()) << line;
    EXPECT_THAT(*text, HasSubstr("register read"));
    EXPECT_THAT(*text, HasSubstr("register 00 Chip Status Control: 21"));
    // The context line before the frame is left out of the explanation.
    EXPECT_THAT(*text, Not(HasSubstr("... read")));
  }
  EXPECT_FALSE(ExplainLogLine(pane, 0));
  EXPECT_FALSE(ExplainLogLine(pane, 4));
  EXPECT_FALSE(ExplainLogLine(pane, 40));
}

TEST(TraceDecoderTest, TheTextFormKeepsTheBoardsBytesOffTheTerminal) {
  // The reply carries an escape sequence and a bell character.
  const Decoded decoded = Decode(LogLine("--> 0108000304FE0000") + LogLine("<-- 1.2\x1b[2J\x07"));
  const std::string text = ExchangeText(decoded.exchanges[0]);
  EXPECT_THAT(text, Not(HasSubstr("\x1b")));
  // Control bytes are written as \x with two upper-case hex digits.
  EXPECT_THAT(text, HasSubstr("\\x1B[2J\\x07"));
}

TEST(TraceDecoderTest, TheJsonFormCarriesTheSameFields) {
  const Decoded decoded = Decode(LogLine("--> 010900030412000000") + LogLine("<-- [21]"));
  const std::string json = ExchangeJson(decoded.exchanges[0]);
  EXPECT_THAT(json, HasSubstr(R"("sent":"010900030412000000")"));
  EXPECT_THAT(json, HasSubstr(R"("name":"register read")"));
  EXPECT_THAT(json, HasSubstr(R"({"name":"register 00 Chip Status Control","value":"21"})"));
  EXPECT_THAT(json, HasSubstr(R"("kind":"reply")"));
  // The JSON form is a single line.
  EXPECT_EQ(json.find('\n'), std::string::npos);
}

TEST(LineStreamTest, ALineBeyondTheLimitIsCutAndSaid) {
  // The second line is 10 characters over the limit.
  std::istringstream in("short\r\n" + std::string(kMaxLineLength + 10, 'x') + "\nlast");
  std::vector<std::size_t> sizes;
  std::vector<int> cut;
  EXPECT_TRUE(ForEachLine(
      in, [&](std::string_view line) { sizes.push_back(line.size()); },
      [&](int line) { cut.push_back(line); }));
  // ForEachLine splits at LF only, so "short\r" counts 6; the long line is cut to the limit, and
  // the last line needs no line end.
  EXPECT_THAT(sizes, ElementsAre(6U, kMaxLineLength, 4U));
  // The cut is reported with the 1-based number of its line.
  EXPECT_THAT(cut, ElementsAre(2));
}

}  // namespace
}  // namespace corvex::decode
