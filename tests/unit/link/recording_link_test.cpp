/*
 * Tests RecordingLink, which wraps the installed link and writes a JSON-lines file: a header line,
 * then one event per line, each stamped with "ms". The fixture resets the core and installs a
 * scripted board answering on COM5. A recorder is made with Create, which returns either the link
 * or a FileProblem, and Start writes the header with an optional board identification. The fixture
 * drops the recorder before resetting the core, so the recorder can restore the wrapped link and
 * write its close first. Each test reads the file back and compares events with their times
 * removed.
 */
#include "link/recording_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core_reset.h"
#include "files/write_failures.h"
#include "link/link.h"
#include "link/port_names.h"
#include "recording_shell.h"
#include "scripted_link.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::json;

// The pause between reply pieces. Recorded piece offsets must be at least this far apart.
constexpr auto kGap = std::chrono::milliseconds(30);

// A session on a scripted board (port COM5) recorded into the test's directory.
class RecordingLinkTest : public ::testing::Test {
 protected:
  RecordingLinkTest() {
    ResetCore();
    board.Install();
  }
  ~RecordingLinkTest() override {
    recorder.reset();
    ResetCore();
  }

  void StartRecording(const std::string& path = "session.jsonl",
                      std::optional<std::string> identification = std::nullopt) {
    // The program text is fixed, so the header check can compare it exactly.
    auto created = RecordingLink::Create(path, "corvex-cli 9.8.7");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<RecordingLink>>(created));
    recorder = std::move(std::get<std::unique_ptr<RecordingLink>>(created));
    recorder->Start(std::move(identification));
  }

  // Every line of the recording, parsed.
  [[nodiscard]] std::vector<Json> Lines() const {
    std::vector<Json> lines;
    // Always reads "session.jsonl", so Lines, Events and EventsWith only see a recording made
    // under the default name.
    std::istringstream text(dir.ReadFile("session.jsonl"));
    for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
    return lines;
  }
  // The events after the header.
  [[nodiscard]] std::vector<Json> Events() const {
    auto lines = Lines();
    // The first line is the header, not an event.
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // The events that carry `key`.
  [[nodiscard]] std::vector<Json> EventsWith(const std::string& key) const {
    std::vector<Json> found;
    for (const Json& event : Events()) {
      if (event.contains(key)) found.push_back(event);
    }
    return found;
  }

  testing::TempDir dir;
  testing::RecordingShell shell;
  testing::ScriptedLink board;
  std::unique_ptr<RecordingLink> recorder;
};

// What an event holds besides its time.
Json WithoutTime(Json event) {
  // Times differ from run to run, so events are compared by their content alone.
  event.erase("ms");
  return event;
}

TEST_F(RecordingLinkTest, RecordsTheHeaderThenEveryEventInOrder) {
  board.Answer("FF", "[MXD5230 V1.0]");
  StartRecording("session.jsonl", "[MXD5230 V1.0]");
  std::string reply;
  ASSERT_EQ(ExchangeCommand("FF", reply), 0);
  ClosePort();

  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  const Json& header = lines.front();
  EXPECT_EQ(header["format"], "corvex-recording");
  EXPECT_EQ(header["version"], 1);
  EXPECT_EQ(header["program"], "corvex-cli 9.8.7");
  EXPECT_EQ(header["board"], "[MXD5230 V1.0]");
  // The date is UTC, to the second, marked with a trailing Z.
  EXPECT_THAT(header["date"].get<std::string>(),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"));

  std::vector<Json> events;
  long long last = 0;
  for (const Json& event : Events()) {
    // Event times never go down, even though the times themselves are not compared.
    EXPECT_GE(event["ms"].get<long long>(), last);
    last = event["ms"].get<long long>();
    events.push_back(WithoutTime(event));
  }
  // Opening logs the port and its device path, then the normal timeouts as five numbers. The write
  // holds the whole frame from BuildFrame, not the bare command.
  EXPECT_THAT(events, ElementsAre(Json{{"open", "COM5"}, {"device", PortDevicePath("COM5")}},
                                  Json{{"timeouts", {100, 20, 500, 20, 100}}},
                                  Json{{"write", BuildFrame("FF")}},
                                  Json{{"read", "[MXD5230 V1.0]"}}, Json{{"close", true}}));
}

TEST_F(RecordingLinkTest, WithoutAKnownBoardTheHeaderSaysNull) {
  StartRecording();
  EXPECT_TRUE(Lines().front()["board"].is_null());
}

TEST_F(RecordingLinkTest, RecordsATimeoutSetOnlyWhenItChanges) {
  StartRecording();
  ASSERT_NE(OpenPort(false), nullptr);
  portSetNormalMode();
  portSetReadMode();
  // The second read-mode call sets what is already set, so it writes no event. Three sets are
  // recorded: normal, read mode (third number 500 becomes 100), and wait mode 2 (0, 0, 2000).
  portSetReadMode();
  portSetWaitMode(2);
  std::vector<Json> sets;
  for (const Json& event : EventsWith("timeouts")) sets.push_back(event["timeouts"]);
  EXPECT_THAT(sets, ElementsAre(Json{100, 20, 500, 20, 100}, Json{100, 20, 100, 20, 100},
                                Json{0, 0, 2000, 20, 100}));
}

TEST_F(RecordingLinkTest, AReplyInPiecesKeepsThemWithTheirGaps) {
  // Each part is recorded as [ms since the first piece, text], so the first part always starts at
  // 0.
  board.QueueReplyInParts({"[MXD52", "30 V1", ".0]"}, kGap);
  StartRecording();
  std::string reply;
  ASSERT_EQ(ExchangeCommand("FF", reply), 0);
  EXPECT_EQ(reply, "[MXD5230 V1.0]");

  const auto reads = EventsWith("read");
  ASSERT_EQ(reads.size(), 1U);
  const Json& read = reads.front();
  EXPECT_EQ(read["read"], "[MXD5230 V1.0]");
  const Json& parts = read["parts"];
  ASSERT_EQ(parts.size(), 3U);
  EXPECT_EQ(parts[0], Json({0, "[MXD52"}));
  EXPECT_EQ(parts[1][1], "30 V1");
  EXPECT_EQ(parts[2][1], ".0]");
  EXPECT_GE(parts[1][0].get<long long>(), kGap.count());
  EXPECT_GE(parts[2][0].get<long long>() - parts[1][0].get<long long>(), kGap.count());
  // The read is as old as its first character: it came after the write, not when the read
  // ended.
  EXPECT_GE(read["ms"].get<long long>(), EventsWith("write").front()["ms"].get<long long>());
}

TEST_F(RecordingLinkTest, AReplyThatNeverCameIsAnEmptyRead) {
  // A reply that never came is still a read event, holding "" and no parts.
  board.QueueReplies({""});
  StartRecording();
  std::string reply;
  ExchangeCommand("FF", reply);
  const auto reads = EventsWith("read");
  ASSERT_EQ(reads.size(), 1U);
  EXPECT_EQ(WithoutTime(reads.front()), Json({{"read", ""}}));
}

TEST_F(RecordingLinkTest, BytesBeyondAsciiKeepTheirCodePoints) {
  // Each byte above 127 is written as the code point of the same value, so 0xE9 becomes U+00E9.
  board.QueueReplies({"[\xE9\x01\xFF]"});
  StartRecording();
  std::string reply;
  ExchangeCommand("FF", reply);
  EXPECT_EQ(EventsWith("read").front()["read"].get<std::string>(), "[\u00E9\u0001\u00FF]");
}

TEST_F(RecordingLinkTest, APasswordIsMaskedInTheWriteAndInItsEchoAcrossPieces) {
  // A board that echoes the frame's payload, the password split between two pieces.
  board.QueueReplyInParts({"[18A312", "3456]"}, kGap);
  StartRecording();
  std::string reply;
  ASSERT_EQ(ExchangeCommand("18A3123456", reply, SecretSpan{4, 6}), 0);
  EXPECT_EQ(reply, "[18A3123456]");
  EXPECT_THAT(board.Payloads(), ElementsAre("18A3123456"));

  EXPECT_EQ(EventsWith("write").front()["write"], BuildFrame("18A3******"));
  const Json read = EventsWith("read").front();
  EXPECT_EQ(read["read"], "[18A3******]");
  EXPECT_EQ(read["parts"][0][1], "[18A3**");
  EXPECT_EQ(read["parts"][1][1], "****]");
  EXPECT_THAT(dir.ReadFile("session.jsonl"), Not(HasSubstr("123456")));
}

TEST_F(RecordingLinkTest, ReadsAfterTheSecretExchangeAreNoLongerMasked) {
  // The mask belongs to the exchange that carried the span, so a later reply with the same digits
  // is recorded as it is.
  board.QueueReplies({"[18A3123456]", "[123456]"});
  StartRecording();
  std::string reply;
  ExchangeCommand("18A3123456", reply, SecretSpan{4, 6});
  ExchangeCommand("FF", reply);
  EXPECT_EQ(EventsWith("read").back()["read"], "[123456]");
}

TEST_F(RecordingLinkTest, DrainedOutputIsARead) {
  StartRecording();
  ASSERT_NE(OpenPort(false), nullptr);
  board.Emit("[late]");
  // The first drain records what it took as a read. The second finds nothing and adds no event.
  DropStaleInput();
  DropStaleInput();
  const auto reads = EventsWith("read");
  ASSERT_EQ(reads.size(), 1U);
  EXPECT_EQ(reads.front()["read"], "[late]");
}

TEST_F(RecordingLinkTest, EndingTheRecordingPutsTheWrappedLinkBackAndRecordsTheClose) {
  StartRecording();
  EXPECT_EQ(&InstalledLink(), recorder.get());
  ASSERT_NE(OpenPort(false), nullptr);
  // Dropping the recorder puts the board back as the installed link and records the close of the
  // open port. Later exchanges go to the board alone.
  recorder.reset();
  EXPECT_EQ(&InstalledLink(), &board);
  EXPECT_EQ(WithoutTime(Events().back()), Json({{"close", true}}));
  std::string reply;
  EXPECT_EQ(ExchangeCommand("FF", reply), 0);
  EXPECT_EQ(reply, "[]");
}

TEST_F(RecordingLinkTest, AFileThatCannotBeMadeIsRefusedWithItsReason) {
  // A path whose folder is missing gives a FileProblem carrying errno, and no recorder is made.
  auto created = RecordingLink::Create("no/such/folder/session.jsonl", "corvex-cli 9.8.7");
  ASSERT_TRUE(std::holds_alternative<FileProblem>(created));
  EXPECT_EQ(std::get<FileProblem>(created).error, ENOENT);
}

TEST_F(RecordingLinkTest, AFullDiskIsToldOnceAndTheSessionGoesOn) {
  // /dev/full opens but refuses every write. Recording turns off at once, the exchanges still
  // succeed, and the failure is shown in exactly one box naming the file and counted once.
  StartRecording("/dev/full");
  EXPECT_FALSE(recorder->Recording());
  std::string reply;
  board.Answer("FF", "[MXD5230 V1.0]");
  for (int exchange = 0; exchange < 3; ++exchange) {
    ASSERT_EQ(ExchangeCommand("FF", reply), 0);
    EXPECT_EQ(reply, "[MXD5230 V1.0]");
  }
  ASSERT_EQ(shell.boxes.size(), 1U);
  EXPECT_THAT(shell.boxes.front().text, HasSubstr("/dev/full"));
  EXPECT_EQ(WriteFailureCount(), 1);
}

}  // namespace
}  // namespace corvex
