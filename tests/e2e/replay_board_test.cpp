// corvex-board replaying recordings to corvex-cli, as CI runs a recorded program without a
// board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kHeader =
    R"({"format":"corvex-recording","version":1,"program":"corvex-cli 1.2.3",)"
    R"("date":"2026-12-17T22:11:28Z","board":"MXD5230 EVM V1.0"})";

// An identification and an ISO 15693 inventory, as `send FF` and `send 14040100` recorded them
// on a board on COM5, each run opening and closing the port.
const std::vector<std::string> kSession = {
    R"({"ms":0,"open":"COM5","device":"/dev/ttyUSB0"})",
    R"({"ms":1,"timeouts":[100,20,500,20,100]})",
    R"({"ms":2,"write":"0108000304FF0000"})",
    R"({"ms":9,"read":"MXD5230 EVM V1.0\r\n","parts":[[0,"MXD52"],[3,"30 EVM V1.0\r\n"]]})",
    R"({"ms":110,"read":""})",
    R"({"ms":111,"close":true})",
    R"({"ms":300,"open":"COM5","device":"/dev/ttyUSB0"})",
    R"({"ms":301,"write":"010B000304140401000000"})",
    R"({"ms":306,"read":"[][][78563412000007E0,5B][]\r\n"})",
    R"({"ms":410,"close":true})",
};

class ReplayBoardTest : public ::testing::Test {
 protected:
  // Writes the recording as `name` and starts a board replaying it with `arguments` after
  // "--port-dir DIR"; its standard error goes to "board.err".
  void StartBoard(const std::vector<std::string>& arguments) {
    std::string command = "exec '" CORVEX_BOARD_EXECUTABLE "' --port-dir .";
    for (const std::string& argument : arguments) command += " " + argument;
    board_ = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{"sh", "-c", command + " 2>board.err"});
    ASSERT_TRUE(board_->AwaitFirstLine(std::chrono::milliseconds(5000)))
        << dir.ReadFile("board.err");
  }

  void WriteRecording(const std::string& name, const std::vector<std::string>& events) const {
    std::ofstream file(dir.Path() / name);
    file << kHeader << '\n';
    for (const std::string& event : events) file << event << '\n';
  }

  static testing::ProcessResult Cli(const std::string& port, const std::string& payload) {
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE,
                               {"--port-dir", ".", "--port", port, "send", payload});
  }

  testing::TempDir dir;
  std::unique_ptr<testing::ChildProcess> board_;
};

TEST_F(ReplayBoardTest, ARecordedSessionIsAnsweredAndTheBoardEndsWithIt) {
  WriteRecording("session.jsonl", kSession);
  // Without --com, the board serves the port the recording opened.
  StartBoard({"--replay", "session.jsonl"});
  EXPECT_EQ(board_->FirstLine().substr(0, 8), "COM5 -> ");

  const auto identify = Cli("COM5", "FF");
  EXPECT_EQ(identify.exitStatus, 0) << identify.err;
  EXPECT_EQ(identify.out, "MXD5230 EVM V1.0\n");
  const auto inventory = Cli("COM5", "14040100");
  EXPECT_EQ(inventory.exitStatus, 0) << inventory.err;
  EXPECT_EQ(inventory.out, "[][][78563412000007E0,5B][]\n");

  EXPECT_EQ(board_->Wait(), 0);
  EXPECT_EQ(dir.ReadFile("board.err"), "COM5: replayed 10 of 10 events\n");
}

TEST_F(ReplayBoardTest, ADivergenceHangsUpAtOnceAndFailsTheBoard) {
  WriteRecording("session.jsonl", kSession);
  StartBoard({"--com", "7", "--replay", "session.jsonl"});

  // Without --reply-timeout the program would wait 42.5 s for a reply: the hang-up ends it.
  const auto wrong = Cli("COM7", "1410");
  EXPECT_FALSE(wrong.timedOut);
  EXPECT_NE(wrong.exitStatus, 0);
  EXPECT_THAT(wrong.err, HasSubstr("hang-up"));

  EXPECT_EQ(board_->Wait(), 1);
  EXPECT_EQ(dir.ReadFile("board.err"),
            "COM7: replay diverged at event 4: expected 0108000304FF0000, got "
            "010900030414100000\n"
            "COM7: replayed 2 of 10 events\n");
}

TEST_F(ReplayBoardTest, AStoppedReplayThatMissedWritesFails) {
  WriteRecording("session.jsonl", kSession);
  StartBoard({"--replay", "session.jsonl"});
  EXPECT_EQ(Cli("COM5", "FF").exitStatus, 0);
  EXPECT_EQ(board_->Stop(), 1);
  EXPECT_EQ(dir.ReadFile("board.err"), "COM5: replayed 7 of 10 events\n");
}

// The two boards of an NFC pair, each replaying its own host's recording.
TEST_F(ReplayBoardTest, TwoBoardsReplayTwoRecordingsSideBySide) {
  WriteRecording("initiator.jsonl",
                 {R"({"ms":0,"write":"0108000304FF0000"})", R"({"ms":4,"read":"INITIATOR\r\n"})"});
  WriteRecording("target.jsonl",
                 {R"({"ms":0,"write":"0108000304FF0000"})", R"({"ms":4,"read":"TARGET\r\n"})"});
  StartBoard(
      {"--com", "3", "--replay", "initiator.jsonl", "--com", "4", "--replay", "target.jsonl"});
  EXPECT_EQ(Cli("COM4", "FF").out, "TARGET\n");
  EXPECT_EQ(Cli("COM3", "FF").out, "INITIATOR\n");
  EXPECT_EQ(board_->Wait(), 0);
}

TEST_F(ReplayBoardTest, AMalformedRecordingStopsTheBoardBeforeItServes) {
  WriteRecording("bad.jsonl", {R"({"ms":0,"write":"0108000304FF0000"})", R"({"ms":4,"read":})"});
  const auto result =
      testing::RunProcess(CORVEX_BOARD_EXECUTABLE, {"--port-dir", ".", "--replay", "bad.jsonl"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, ::testing::StartsWith("corvex-board: bad.jsonl: line 3: not valid JSON"));
}

}  // namespace
}  // namespace corvex
