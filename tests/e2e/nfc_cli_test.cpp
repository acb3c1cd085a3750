// corvex-cli nfc-send and nfc-target as a user runs them, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

class NfcCliTest : public ::testing::Test {
 protected:
  NfcCliTest() {
    std::filesystem::create_directory(dir.Path() / "in");
    std::ofstream(dir.Path() / "a.bin", std::ios::binary) << "hello";
  }

  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }
  [[nodiscard]] std::string Path(const std::string& name) const {
    return (dir.Path() / name).string();
  }

  testing::TempDir dir;
};

TEST_F(NfcCliTest, UsageErrorsExitTwoBeforeAnythingIsSent) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const std::vector<std::vector<std::string>> cases = {
      {"nfc-send"},
      {"nfc-send", Path("a.bin"), Path("a.bin")},
      {"nfc-send", Path("a.bin"), "--speed", "848"},
      {"nfc-send", Path("a.bin"), "--speed"},
      {"nfc-send", Path("a.bin"), "--active=1"},
      {"nfc-target"},
      {"nfc-target", "--save-in", Path("missing")},
      {"nfc-target", "--save-in", Path("a.bin")},
      {"nfc-target", "--save-in", Path("in"), "extra"},
      {"nfc-target", "--save-in", Path("in"), "--for", "0"},
      {"nfc-target", "--save-in", Path("in"), "--for", "1s"},
      {"nfc-target", "--save-in", Path("in"), "--speed", "100"},
  };
  for (const auto& arguments : cases) {
    const auto result = Cli(arguments);
    EXPECT_EQ(result.exitStatus, 2) << ::testing::PrintToString(arguments);
    EXPECT_THAT(result.err, HasSubstr("usage: corvex-cli")) << ::testing::PrintToString(arguments);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

TEST_F(NfcCliTest, SendWithoutATargetInTheFieldFailsAfterItsAttempts) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--port", "COM3", "nfc-send", Path("a.bin")});
  EXPECT_EQ(result.exitStatus, 1);
  // The file's hash comes first, so a log of the run names what was meant to go.
  EXPECT_EQ(result.out,
            "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824  " + Path("a.bin") +
                "\n");
  EXPECT_THAT(result.err, HasSubstr("No target found"));
  EXPECT_THAT(result.err, HasSubstr("no NFC link to a target"));
}

TEST_F(NfcCliTest, SendOfAFileThatCannotBeReadSearchesNoPort) {
  const auto result = Cli({"nfc-send", Path("missing.bin")});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot read " + Path("missing.bin")));
  EXPECT_THAT(result.out, IsEmpty());
}

TEST_F(NfcCliTest, TargetWithNothingSentEndsAtItsTimeQuietly) {
  testing::BoardProcess board(dir.Path(), 3);
  const auto result = Cli({"--port", "COM3", "nfc-target", "--save-in", Path("in"), "--for", "1"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path() / "in"));
}

TEST_F(NfcCliTest, TargetWithoutABoardFails) {
  const auto result = Cli({"nfc-target", "--save-in", Path("in"), "--for", "1"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, HasSubstr("no board found"));
}

}  // namespace
}  // namespace corvex
