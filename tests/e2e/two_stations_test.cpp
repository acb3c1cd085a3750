// Two stations in one folder, one board each: the second corvex-cli is refused before it sends
// anything while the first holds the log or the report files, and neither file is spliced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "interactive_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::Not;

class TwoStationsTest : public ::testing::Test {
 protected:
  TwoStationsTest()
      : first(dir.Path(), 3, {"--trace", "trace3"}), second(dir.Path(), 4, {"--trace", "trace4"}) {}

  [[nodiscard]] std::vector<std::string> CliArguments(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return arguments;
  }
  // The second station, on the board at COM4.
  [[nodiscard]] testing::ProcessResult Second(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port", "COM4"});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, CliArguments(arguments));
  }
  // What the first station says when it holds `file`.
  static std::string Refusal(const std::string& file, pid_t holder) {
    return "corvex-cli: '" + file + "' is in use by process " + std::to_string(holder) +
           ", another station in this folder: run each board from a folder of its own\n";
  }
  // Waits until the log `name` holds `text` (the station has got that far).
  void WaitForLogLine(const std::string& name, const std::string& text) const {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const auto lines = testing::LogTexts(dir.ReadFile(name));
      if (std::find(lines.begin(), lines.end(), text) != lines.end()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "'" << name << "' never got '" << text << "'";
  }

  testing::TempDir dir;
  testing::BoardProcess first;
  testing::BoardProcess second;
};

TEST_F(TwoStationsTest, ASecondStationIsRefusedTheLogOfTheFirstBeforeItSendsAnything) {
  testing::InteractiveProcess holder(CORVEX_CLI_EXECUTABLE,
                                     CliArguments({"--port", "COM3", "module", "15693", "-"}));
  holder.WriteLine("set data_coding_mode 4");
  ASSERT_EQ(holder.ReadLine(), "");
  std::ofstream(dir.Path() / "report.tp") << "report\ntitle second\nsend 1201\n";
  const std::vector<std::vector<std::string>> commands = {{"send", "FF"},
                                                          {"send-raw", "x"},
                                                          {"module", "15693", "set_protocol"},
                                                          {"run", "report.tp"},
                                                          {"find"}};
  for (const auto& command : commands) {
    const auto result = Second(command);
    EXPECT_EQ(result.exitStatus, 2) << command.front();
    EXPECT_EQ(result.out, "") << command.front();
    EXPECT_EQ(result.err, Refusal("rfid-reader.log", holder.Pid())) << command.front();
  }
  EXPECT_EQ(dir.ReadFile("trace4"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "VELTA-report.txt"));

  // The first station's log is its own, whole.
  holder.WriteLine("set_protocol");
  EXPECT_EQ(holder.ReadLine(), "");
  EXPECT_EQ(holder.Finish().exitStatus, 0);
  const auto log = testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  EXPECT_FALSE(log.empty());
  EXPECT_THAT(log, Not(Contains("--> 0108000304FF0000")));
}

TEST_F(TwoStationsTest, ASecondRunIsRefusedTheReportFilesWhileTheFirstRuns) {
  std::ofstream(dir.Path() / "first.tp") << "report\ntitle first\nwait 30\n";
  std::ofstream(dir.Path() / "second.tp") << "report\ntitle second\nsample new\nsample print\n";
  testing::InteractiveProcess running(
      CORVEX_CLI_EXECUTABLE,
      CliArguments({"--port", "COM3", "--log", "first.log", "run", "first.tp"}));
  WaitForLogLine("first.log", "... wait 30");

  const auto result = Second({"--log", "second.log", "run", "second.tp"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, Refusal("VELTA-report.txt", running.Pid()));
  EXPECT_EQ(dir.ReadFile("trace4"), "");
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "------------------------> first\n");
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "");
  // A program that writes no report file needs none of them.
  std::ofstream(dir.Path() / "plain.tp") << "send 1201\n? 02\n";
  EXPECT_EQ(Second({"--log", "plain.log", "run", "plain.tp"}).exitStatus, 0);
}

}  // namespace
}  // namespace corvex
