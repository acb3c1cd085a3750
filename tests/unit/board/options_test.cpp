#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvex::board {
namespace {

OptionsResult Parse(std::vector<std::string_view> args, BoardOptions& options, std::string& error) {
  return ParseOptions(args, options, error);
}

TEST(OptionsTest, PortAloneServesWithoutFaults) {
  BoardOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--port-dir", "/tmp/ports", "--com", "3"}, options, error),
            OptionsResult::kServe)
      << error;
  EXPECT_EQ(options.portDir, "/tmp/ports");
  EXPECT_EQ(options.com, 3);
  EXPECT_TRUE(options.traceFile.empty());
  EXPECT_TRUE(options.scenarioFile.empty());
  EXPECT_EQ(options.exitAfter, 0);
  EXPECT_EQ(options.faults.dropEvery, 0);
  EXPECT_EQ(options.faults.garbleEvery, 0);
  EXPECT_EQ(options.faults.delay.count(), 0);
  EXPECT_FALSE(options.faults.splitGap.has_value());
  EXPECT_FALSE(options.faults.baudPacing);
}

TEST(OptionsTest, EveryOptionIsRead) {
  BoardOptions options;
  std::string error;
  ASSERT_EQ(Parse({"--com", "12", "--port-dir", "d", "--trace", "t.txt", "--scenario", "s.txt",
                   "--drop-every", "4", "--garble-every", "5", "--delay", "30", "--split-gap", "0",
                   "--exit-after", "7", "--baud-pacing"},
                  options, error),
            OptionsResult::kServe)
      << error;
  EXPECT_EQ(options.com, 12);
  EXPECT_EQ(options.traceFile, "t.txt");
  EXPECT_EQ(options.scenarioFile, "s.txt");
  EXPECT_EQ(options.faults.dropEvery, 4);
  EXPECT_EQ(options.faults.garbleEvery, 5);
  EXPECT_EQ(options.faults.delay.count(), 30);
  EXPECT_EQ(options.faults.splitGap, std::chrono::milliseconds(0));
  EXPECT_EQ(options.exitAfter, 7);
  EXPECT_TRUE(options.faults.baudPacing);
}

TEST(OptionsTest, HelpAsksForTheUsage) {
  BoardOptions options;
  std::string error;
  EXPECT_EQ(Parse({"--help"}, options, error), OptionsResult::kHelp);
  EXPECT_EQ(Parse({"--port-dir", "d", "-h"}, options, error), OptionsResult::kHelp);
  EXPECT_NE(Usage().find("--baud-pacing"), std::string_view::npos);
}

TEST(OptionsTest, BadCommandLinesAreRefusedWithAReason) {
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"--port-dir", "d"},
      {"--com", "3"},
      {"--port-dir", "d", "--com", "x"},
      {"--port-dir", "d", "--com", "3x"},
      {"--port-dir", "d", "--com", "-1"},
      {"--port-dir", "d", "--com", "13"},
      {"--port-dir", "d", "--com", "3", "--drop-every", "0"},
      {"--port-dir", "d", "--com", "3", "--garble-every", "0"},
      {"--port-dir", "d", "--com", "3", "--exit-after", "0"},
      {"--port-dir", "d", "--com", "3", "--delay", "-5"},
      {"--port-dir", "d", "--com", "3", "--delay"},
      {"--port-dir", "d", "--com", "3", "--trace", ""},
      {"--port-dir", "d", "--com", "3", "--bogus"},
      {"--port-dir", "d", "--com", "3", "extra"},
  };
  for (const auto& args : cases) {
    BoardOptions options;
    std::string error;
    std::string line;
    for (auto arg : args) line += std::string(arg) + " ";
    EXPECT_EQ(Parse(args, options, error), OptionsResult::kError) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(OptionsTest, UnknownOptionIsNamed) {
  BoardOptions options;
  std::string error;
  Parse({"--port-dir", "d", "--com", "3", "--bogus"}, options, error);
  EXPECT_EQ(error, "unknown option '--bogus'");
}

}  // namespace
}  // namespace corvex::board
