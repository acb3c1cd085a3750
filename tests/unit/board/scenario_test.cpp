#include "scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace corvex::board {
namespace {

using Presets = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

class ScenarioFileTest : public ::testing::Test {
 protected:
  ~ScenarioFileTest() override { std::filesystem::remove(path_); }

  void Write(const std::string& content) { std::ofstream(path_) << content; }

  const std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("corvex-board-scenario-" + std::to_string(getpid()) + ".txt");
};

TEST_F(ScenarioFileTest, ReadsSettingsSkippingCommentsAndBlankLines) {
  Write(
      "# a board with a pending interrupt\n"
      "\n"
      "register 0C A5\n"
      "  register 1c 6b  \r\n"
      "\t# indented comment\n"
      "version V2.0 beta\n");
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Load(path_, error), 0) << error;
  EXPECT_EQ(scenario.RegisterPresets(), (Presets{{0x0C, 0xA5}, {0x1C, 0x6B}}));
  EXPECT_EQ(scenario.FirmwareVersion(), "V2.0 beta");
}

TEST_F(ScenarioFileTest, ErrorNamesFileAndLine) {
  Write("# fine\nregister 00 21\ntag 15693 E0040100\n");
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Load(path_, error), 1);
  EXPECT_EQ(error, path_.string() + ":3: unknown setting 'tag'");
}

TEST_F(ScenarioFileTest, MissingFileIsAnError) {
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Load(path_, error), 1);
  EXPECT_NE(error.find(path_.string()), std::string::npos);
}

TEST(ScenarioTest, DefaultsWithoutSettings) {
  const Scenario scenario;
  EXPECT_TRUE(scenario.RegisterPresets().empty());
  EXPECT_EQ(scenario.FirmwareVersion(), "V1.0");
}

TEST(ScenarioTest, RejectsMalformedLines) {
  for (const std::string_view line :
       {"registers 00 01", "register", "register 00", "register 20 00", "register 000 01",
        "register 00 100", "register GG 00", "register 00 01 02", "version", "version   ",
        "Register 00 01"}) {
    Scenario scenario;
    std::string error;
    EXPECT_EQ(scenario.ParseLine(line, error), 1) << line;
    EXPECT_FALSE(error.empty()) << line;
    EXPECT_TRUE(scenario.RegisterPresets().empty()) << line;
  }
}

}  // namespace
}  // namespace corvex::board
