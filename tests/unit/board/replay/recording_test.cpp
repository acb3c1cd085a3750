/*
 * Checks the reading of a recording: a JSON-lines text whose first line is a header and every
 * further line one event, each with a millisecond time "ms" and exactly one of open, timeouts,
 * write, read and close. ParseRecording takes the whole text and LoadRecording a file; both give
 * nothing on failure and write an error naming the line, with the file path in front for
 * LoadRecording. Texts carry bytes as characters up to U+00FF, a read may list the parts it
 * arrived in, and FirstPortName gives the name an open event carried.
 */
#include "replay/recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace corvex::board {
namespace {

// A valid header placed before the events of each test; its format, version and board fields are
// the ones the failure cases show being checked.
constexpr std::string_view kHeader =
    R"({"format":"corvex-recording","version":1,"program":"corvex-cli 1.2.3",)"
    R"("date":"2026-12-17T22:11:28Z","board":"MXD5230 V1.0"})"
    "\n";

std::optional<Recording> Parse(std::string_view events, std::string& error) {
  return ParseRecording(std::string(kHeader) + std::string(events), error);
}

TEST(RecordingTest, ReadsTheHeaderAndEveryKindOfEvent) {
  std::string error;
  const auto recording =
      Parse(R"({"ms":0,"open":"COM5","device":"/dev/ttyUSB0"})"
            "\n"
            R"({"ms":1,"timeouts":[100,20,500,20,100]})"
            "\n"
            R"({"ms":2,"write":"0108000304FF0000"})"
            "\n"
            R"({"ms":9,"read":"[MXD5230 V1.0]\r\n","parts":[[0,"[MXD52"],[3,"30 V1.0]\r\n"]]})"
            "\n"
            R"({"ms":10,"read":""})"
            "\n"
            R"({"ms":11,"close":true})"
            "\n",
            error);
  ASSERT_TRUE(recording) << error;
  EXPECT_EQ(recording->program, "corvex-cli 1.2.3");
  EXPECT_EQ(recording->date, "2026-12-17T22:11:28Z");
  EXPECT_EQ(recording->board, "MXD5230 V1.0");
  // FirstPortName takes the name from the open event.
  EXPECT_EQ(recording->FirstPortName(), "COM5");
  ASSERT_EQ(recording->events.size(), 6u);
  using Kind = RecordedEvent::Kind;
  const Kind kinds[] = {Kind::kOpen, Kind::kTimeouts, Kind::kWrite,
                        Kind::kRead, Kind::kRead,     Kind::kClose};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(recording->events[i].kind, kinds[i]) << i;
    EXPECT_EQ(recording->events[i].line, static_cast<int>(i) + 2);
  }
  const RecordedEvent& read = recording->events[3];
  EXPECT_EQ(read.ms, 9);
  EXPECT_EQ(read.text, "[MXD5230 V1.0]\r\n");
  // The two parts, joined, give the read's text.
  ASSERT_EQ(read.parts.size(), 2u);
  EXPECT_EQ(read.parts[1].ms, 3);
  EXPECT_EQ(read.parts[1].text, "30 V1.0]\r\n");
  // An empty read is kept as an event with empty text.
  EXPECT_TRUE(recording->events[4].text.empty());
}

TEST(RecordingTest, TextsCarryBytesAsLatin1AndTheLastLineNeedsNoLineEnd) {
  std::string error;
  const auto recording = Parse(R"({"ms":0,"read":"\u0000\u007f\u00e9\u00ff"})", error);
  ASSERT_TRUE(recording) << error;
  ASSERT_EQ(recording->events.size(), 1u);
  // The length 4 is given so that the leading zero byte stays in the expected string.
  EXPECT_EQ(recording->events[0].text, std::string("\x00\x7F\xE9\xFF", 4));
}

TEST(RecordingTest, ABoardNotKnownIsNullAndAPortNeverOpenedHasNoName) {
  std::string error;
  const auto recording = ParseRecording(
      R"({"format":"corvex-recording","version":1,"program":"p","date":"d","board":null})", error);
  ASSERT_TRUE(recording) << error;
  // A null board becomes nullopt, not an empty text.
  EXPECT_EQ(recording->board, std::nullopt);
  EXPECT_TRUE(recording->events.empty());
  // With no open event the port name is empty.
  EXPECT_EQ(recording->FirstPortName(), "");
}

struct MalformedCase {
  std::string name;
  std::string text;   // the whole file
  std::string error;  // ending in ": ", the start of the error (nlohmann's reason follows)
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedRecordingTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRecordingTest, IsRefusedNamingTheLine) {
  std::string error;
  EXPECT_FALSE(ParseRecording(GetParam().text, error));
  if (GetParam().error.ends_with(": ")) {
    EXPECT_TRUE(error.starts_with(GetParam().error)) << error;
  } else {
    EXPECT_EQ(error, GetParam().error);
  }
}

const std::string kLine2 =
    std::string(kHeader) + R"({"ms":0,"open":"COM5","device":"/dev/x"})" + "\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRecordingTest,
    ::testing::Values(
        MalformedCase{"Empty", "", "line 1: not valid JSON: "},
        MalformedCase{"OtherFormat",
                      R"({"format":"other","version":1,"program":"p","date":"d","board":null})",
                      R"(line 1: format: expected "corvex-recording")"},
        MalformedCase{"LaterVersion",
                      R"({"format":"corvex-recording","version":2,"program":"p","date":"d",)"
                      R"("board":null})",
                      "line 1: version: expected 1"},
        MalformedCase{"HeaderWithoutBoard",
                      R"({"format":"corvex-recording","version":1,"program":"p","date":"d"})",
                      R"(line 1: missing "board")"},
        MalformedCase{"BrokenJson", kLine2 + R"({"ms":1,"write":"01)" + "\n",
                      "line 3: not valid JSON: "},
        MalformedCase{"BlankLine", kLine2 + "\n" + R"({"ms":1,"close":true})",
                      "line 3: not valid JSON: "},
        MalformedCase{"NoKind", kLine2 + R"({"ms":1})",
                      "line 3: expected one of open, timeouts, write, read and close"},
        MalformedCase{"TwoKinds", kLine2 + R"({"ms":1,"write":"A","read":"B"})",
                      "line 3: more than one of open, timeouts, write, read and close"},
        MalformedCase{"UnknownKey", kLine2 + R"({"ms":1,"write":"A","at":2})",
                      R"(line 3: unknown key "at")"},
        MalformedCase{"NoTime", kLine2 + R"({"write":"A"})", R"(line 3: missing "ms")"},
        MalformedCase{"NegativeTime", kLine2 + R"({"ms":-1,"write":"A"})",
                      "line 3: ms: expected a whole number of milliseconds"},
        MalformedCase{"FractionalTime", kLine2 + R"({"ms":1.5,"write":"A"})",
                      "line 3: ms: expected a whole number of milliseconds"},
        MalformedCase{"TimeGoesBack",
                      kLine2 + R"({"ms":5,"write":"A"})" + "\n" + R"({"ms":4,"read":"B"})",
                      "line 4: ms: earlier than the event before it"},
        MalformedCase{"WriteNotText", kLine2 + R"({"ms":1,"write":12})",
                      "line 3: write: expected a text"},
        MalformedCase{"CharacterAboveAByte", kLine2 + R"({"ms":1,"write":"\u0100"})",
                      "line 3: write: a character above U+00FF is no byte"},
        MalformedCase{"PartsThatDoNotJoin",
                      kLine2 + R"({"ms":1,"read":"ABC","parts":[[0,"A"],[2,"B"]]})",
                      "line 3: parts: do not join to the read's text"},
        MalformedCase{"PartsOutOfOrder",
                      kLine2 + R"({"ms":1,"read":"AB","parts":[[3,"A"],[2,"B"]]})",
                      "line 3: parts[1]: earlier than the part before it"},
        MalformedCase{"PartNotAPair", kLine2 + R"({"ms":1,"read":"A","parts":[[0]]})",
                      "line 3: parts[0]: expected [ms, text]"},
        MalformedCase{"FourTimeouts", kLine2 + R"({"ms":1,"timeouts":[1,2,3,4]})",
                      "line 3: timeouts: expected a list of five whole numbers"},
        MalformedCase{"OpenWithoutDevice", kLine2 + R"({"ms":1,"open":"COM5","device":5})",
                      "line 3: device: expected a text"},
        MalformedCase{"CloseFalse", kLine2 + R"({"ms":1,"close":false})",
                      "line 3: close: expected true"},
        MalformedCase{"NotAnObject", kLine2 + "[1,2]", "line 3: expected an object"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(RecordingTest, AFileThatCannotBeReadOrParsedIsNamed) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "recording_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "bad.jsonl";
  // The temporary stream flushes and closes at the end of this statement, before the file is read;
  // the second line stops mid-object.
  std::ofstream(file) << kHeader << "{\"ms\":0,\n";
  std::string error;
  EXPECT_FALSE(LoadRecording(file, error));
  EXPECT_TRUE(error.starts_with(file.string() + ": line 2: not valid JSON")) << error;
  EXPECT_FALSE(LoadRecording(dir / "missing.jsonl", error));
  // A file that does not exist fails at reading, before any parsing.
  EXPECT_TRUE(error.starts_with("cannot read recording file " + (dir / "missing.jsonl").string()))
      << error;
  // A directory gets its own reason instead of a read failure.
  EXPECT_FALSE(LoadRecording(dir, error));
  EXPECT_EQ(error, "recording " + dir.string() + " is a directory, not a file");
}

}  // namespace
}  // namespace corvex::board
