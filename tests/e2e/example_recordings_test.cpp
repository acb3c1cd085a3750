// The recordings kept in examples/recordings replayed to the commands that made them, and a test
// program recorded against corvex-board and replayed, as CI runs a recorded program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "child_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples";

constexpr const char* kReportFiles[] = {"VELTA-report.txt", "VELTA-errors.csv",
                                        "VELTA-sample-no.txt"};

// A report file with the lines that tell a time left out, so that two runs compare.
std::string WithoutTimes(const std::string& report) {
  static const std::regex kTime(R"(\d{1,2}:\d{2}(:\d{2})?)");
  std::istringstream lines(report);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_search(line, kTime)) kept += line + '\n';
  }
  return kept;
}

class ExampleRecordingsTest : public ::testing::Test {
 protected:
  // Starts a board on COM3 replaying `recording`; its standard error goes to "board.err".
  void StartReplay(const fs::path& recording) {
    board_ = std::make_unique<testing::ChildProcess>(std::vector<std::string>{
        "sh", "-c",
        "exec '" CORVEX_BOARD_EXECUTABLE "' --port-dir . --com 3 --replay '" + recording.string() +
            "' 2>board.err"});
    ASSERT_TRUE(board_->AwaitFirstLine(std::chrono::milliseconds(5000)))
        << dir.ReadFile("board.err");
  }

  static testing::ProcessResult Cli(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"--port-dir", ".", "--port", "COM3"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, all);
  }

  // The report files the last run left, each without its time lines; removed once read.
  [[nodiscard]] std::map<std::string, std::string> TakeReports() const {
    std::map<std::string, std::string> reports;
    for (const char* name : kReportFiles) {
      reports[name] = WithoutTimes(dir.ReadFile(name));
      fs::remove(dir.Path() / name);
    }
    return reports;
  }

  // A copy of the example program folder `folder` in the test's directory, to run or change.
  [[nodiscard]] fs::path CopyProgram(const std::string& folder) const {
    const fs::path copy = dir.Path() / folder;
    fs::copy(kExamples / "programs" / folder, copy, fs::copy_options::recursive);
    return copy;
  }

  testing::TempDir dir;
  std::unique_ptr<testing::ChildProcess> board_;
};

struct RecordedCommand {
  const char* name;
  const char* recording;
  std::vector<std::string> arguments;
  const char* out;
  const char* reportsFolder = nullptr;  // the example program's folder, when it writes reports
};

class ExampleRecordingReplayTest : public ExampleRecordingsTest,
                                   public ::testing::WithParamInterface<RecordedCommand> {};

// Each kept recording, replayed, gives its command what it printed when recorded, and the board
// gets exactly the recorded writes.
TEST_P(ExampleRecordingReplayTest, TheCommandGetsWhatItGotWhenRecorded) {
  const RecordedCommand& command = GetParam();
  StartReplay(kExamples / "recordings" / command.recording);
  const auto result = Cli(command.arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, command.out);
  EXPECT_EQ(board_->Wait(), 0) << dir.ReadFile("board.err");
  if (command.reportsFolder != nullptr) {
    const auto reports = TakeReports();
    for (const char* name : kReportFiles) {
      std::ifstream expected(kExamples / "programs" / command.reportsFolder / "expected" / name,
                             std::ios::binary);
      const std::string content{std::istreambuf_iterator<char>(expected), {}};
      EXPECT_EQ(reports.at(name), WithoutTimes(content)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kept, ExampleRecordingReplayTest,
    ::testing::Values(
        RecordedCommand{"Iso15693InventoryAndRead",
                        "iso15693-inventory-read.jsonl",
                        {"module", "15693", "set data_coding_mode 4", "set_protocol", "inventory",
                         "flag address 1", "set UID 78563412000007E0", "set first_block 02",
                         "read_single_block"},
                        "\n\n[][][][][][][][][78563412000007E0,5B][][][][][z,52][][]\n\n\n\n"
                        "[0088776655]\n"},
        RecordedCommand{"Iso14443aAnticollision",
                        "iso14443a-anticollision.jsonl",
                        {"module", "14443A", "set_protocol", "anticollision"},
                        "\n[1122334444][04A1B29FC3D4E5F604]\n"},
        RecordedCommand{
            "Iso15693ReadWriteProgram", "iso15693-read-write.jsonl",
            std::vector<std::string>{
                "--reply-timeout", "2000", "run",
                (kExamples / "programs/iso15693-read-write/read-write-loop.tp").string(), "--junit",
                "run.xml"},
            "", "iso15693-read-write"}),
    [](const auto& info) { return std::string(info.param.name); });

class RecordedProgramTest : public ExampleRecordingsTest {
 protected:
  // Runs the copy of the ISO 15693 example against a live board, recording it as
  // "program.jsonl"; keeps its status and reports.
  void SetUp() override {
    program_ = CopyProgram("iso15693-read-write") / "read-write-loop.tp";
    testing::BoardProcess live(dir.Path(), 3);
    const auto recorded = Cli({"--record", "program.jsonl", "run", program_.string()});
    recordedStatus_ = recorded.exitStatus;
    recordedReports_ = TakeReports();
    ASSERT_EQ(live.Stop(), 0);
  }

  testing::ProcessResult RunReplayed() const {
    return Cli({"--reply-timeout", "2000", "run", program_.string(), "--junit", "run.xml"});
  }

  fs::path program_;
  int recordedStatus_ = -1;
  std::map<std::string, std::string> recordedReports_;
};

TEST_F(RecordedProgramTest, AReplayedRunWritesTheReportsOfTheRecordedOne) {
  ASSERT_EQ(recordedStatus_, 0);
  ASSERT_THAT(recordedReports_.at("VELTA-report.txt"), HasSubstr("ISO 15693 write and read back"));
  StartReplay(dir.Path() / "program.jsonl");
  const auto replayed = RunReplayed();
  EXPECT_EQ(replayed.exitStatus, recordedStatus_) << replayed.err;
  EXPECT_EQ(board_->Wait(), 0) << dir.ReadFile("board.err");
  EXPECT_EQ(TakeReports(), recordedReports_);
  EXPECT_THAT(dir.ReadFile("run.xml"), AllOf(HasSubstr("<testsuite"), Not(HasSubstr("<failure"))));
}

TEST_F(RecordedProgramTest, AProgramChangedByOneFrameFailsAtThatFrame) {
  const fs::path blocks = program_.parent_path() / "blocks.tp";
  std::string text;
  {
    std::ifstream in(blocks);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t data = text.find("set data A1B2C3D4");
  ASSERT_NE(data, std::string::npos);
  text.replace(data, 17, "set data A1B2C3D5");
  std::ofstream(blocks) << text;

  StartReplay(dir.Path() / "program.jsonl");
  // The board hangs up at the changed frame: the run ends there instead of waiting for a reply.
  const auto replayed = RunReplayed();
  EXPECT_FALSE(replayed.timedOut);
  EXPECT_NE(replayed.exitStatus, 0);
  EXPECT_THAT(replayed.err, HasSubstr("corvex-cli: Lost the link on COM3"));
  EXPECT_EQ(board_->Wait(), 1);
  EXPECT_THAT(dir.ReadFile("board.err"),
              AllOf(HasSubstr("COM3: replay diverged at event "),
                    HasSubstr(": expected 011700030418202178563412000007E002A1B2C3D40000, got "
                              "011700030418202178563412000007E002A1B2C3D50000\n")));
}

}  // namespace
}  // namespace corvex
