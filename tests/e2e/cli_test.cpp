// corvex-cli as a user runs it, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class CliTest : public ::testing::Test {
 protected:
  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }
  [[nodiscard]] std::string Trace() const { return dir.ReadFile("trace"); }
  // The board traces what it read on its own time; a command that awaits no reply may be gone
  // before the board has read it.
  [[nodiscard]] std::string TraceOnceWritten() const {
    for (int attempt = 0; attempt < 200 && Trace().empty(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Trace();
  }

  testing::TempDir dir;
};

TEST_F(CliTest, DetectPrintsThePortFound) {
  testing::BoardProcess board(dir.Path(), 4);
  const auto result = Cli({"detect"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "COM4\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(CliTest, DetectWithoutBoardFailsOnStderr) {
  const auto result = Cli({"detect"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, HasSubstr("no board found"));
}

TEST_F(CliTest, PortDirectoryComesFromTheEnvironmentToo) {
  testing::BoardProcess board(dir.Path(), 6);
  setenv("CORVEX_PORT_DIR", dir.Path().c_str(), 1);
  const auto result = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"detect"});
  unsetenv("CORVEX_PORT_DIR");
  EXPECT_EQ(result.out, "COM6\n");
}

TEST_F(CliTest, SendSearchesThenPrintsTheReplyAlone) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"send", "1201"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "[02]\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Trace(),
            "0108000304FF0000\n01090003041201"
            "0000\n");
}

TEST_F(CliTest, SendWritesTheLogFileWithTimeStampedCrLfLinesAndClosesIt) {
  testing::BoardProcess board(dir.Path(), 3);
  ASSERT_EQ(Cli({"--port", "COM3", "send", "FF"}).exitStatus, 0);
  const std::string log = dir.ReadFile("rfid-reader.log");
  const std::regex line(R"(\d\d:\d\d:\d\d\.\d\d\d\t[^\r\n]*\r\n)");
  const std::string firstLine = log.substr(0, log.find("\r\n") + 2);
  EXPECT_TRUE(std::regex_match(firstLine, line)) << firstLine;
  const auto texts = testing::LogTexts(log);
  ASSERT_GE(texts.size(), 3U);
  EXPECT_EQ(texts[0], "--> 0108000304FF0000");
  EXPECT_EQ(texts[1], "COM3");
  EXPECT_THAT(texts[2], HasSubstr("MXD52"));

  // Each run replaces the file of the one before.
  ASSERT_EQ(Cli({"--port", "COM3", "send", "FE"}).exitStatus, 0);
  EXPECT_EQ(testing::LogTexts(dir.ReadFile("rfid-reader.log"))[0], "--> 0108000304FE0000");
}

TEST_F(CliTest, SendRefusesABadFieldAndSendsNothing) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"--port", "COM3", "send", "1G"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "corvex-cli: Invalid characters in String\n"
            "corvex-cli: Enter even number of characters in String\n");
  EXPECT_EQ(Trace(), "");
}

TEST_F(CliTest, NoReplyCommandsAreSentWithoutWaiting) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"--port", "COM3", "send", "0b"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(TraceOnceWritten(), "01080003040b0000\n");
}

TEST_F(CliTest, SendRawSendsTheTextUnframed) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"--port", "COM3", "send-raw", "0108000304FE0000"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out, "");
  EXPECT_EQ(Trace(), "0108000304FE0000\n");
}

TEST_F(CliTest, NamedPortThatDoesNotOpenIsReported) {
  const auto result = Cli({"--port", "COM8", "send", "FF"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "corvex-cli: Failed to open port COM8\n");
}

TEST_F(CliTest, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"fly"},
                                                       {"send"},
                                                       {"detect", "x"},
                                                       {"--port", "LPT1", "detect"},
                                                       {"--bogus"},
                                                       {"send", "FF", "FF"}};
  for (const auto& arguments : cases) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_THAT(result.err, HasSubstr("usage: corvex-cli"));
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CliTest, EmptyPayloadAsksForAString) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--port", "COM3", "send", ""});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "corvex-cli: Please, enter String\n");
}

}  // namespace
}  // namespace corvex
