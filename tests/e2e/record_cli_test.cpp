// corvex-cli --record against corvex-board: the recording read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "board_process.h"
#include "link/link.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

class RecordCliTest : public ::testing::Test {
 protected:
  // Both helpers work in `dir`. The CLI looks for its ports there, and the recording is read back
  // from there.
  testing::ProcessResult Cli(std::vector<std::string> arguments) const {
    // `arguments` is taken by value, so only this copy gets the "--port-dir DIR" prefix that
    // points the CLI at the port the board made in `dir`.
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string()});
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  }
  // Parses session.jsonl as one JSON value per line. A malformed line makes Json::parse throw and
  // fails the test. An empty file gives an empty vector.
  [[nodiscard]] std::vector<Json> Recording() const {
    std::vector<Json> lines;
    std::istringstream text(dir.ReadFile("session.jsonl"));
    for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
    return lines;
  }

  testing::TempDir dir;
};

TEST_F(RecordCliTest, RecordsTheExchangeOfASentCommand) {
  // The board serves port number 4, so the CLI's "--port COM4" reaches it through `dir`.
  testing::BoardProcess board(dir.Path(), 4);
  const auto result = Cli({"--port", "COM4", "--record", "session.jsonl", "send", "FF"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const auto lines = Recording();
  // Six lines are expected: the header, then open, timeouts, write, read and close. On failure the
  // whole file is printed.
  ASSERT_EQ(lines.size(), 6U) << dir.ReadFile("session.jsonl");
  EXPECT_EQ(lines[0]["format"], "corvex-recording");
  EXPECT_EQ(lines[0]["version"], 1);
  EXPECT_EQ(lines[0]["program"], std::string("corvex-cli ") + CORVEX_VERSION);
  // With "--port" and no search, no board identification is known, so the header's board field is
  // null. Compare the search test, where it is filled in.
  EXPECT_TRUE(lines[0]["board"].is_null());
  EXPECT_EQ(lines[1]["open"], "COM4");
  EXPECT_EQ(lines[1]["device"], (dir.Path() / "COM4").string());
  EXPECT_EQ(lines[2]["timeouts"], Json({100, 20, 500, 20, 100}));
  EXPECT_EQ(lines[3]["write"], BuildFrame("FF"));
  // Only a 7-character prefix of the printed reply has to appear in the recorded read. Any
  // difference between them at the line ending therefore does not matter.
  EXPECT_THAT(lines[4]["read"].get<std::string>(), HasSubstr(result.out.substr(0, 7)));
  EXPECT_EQ(lines[5]["close"], true);
}

TEST_F(RecordCliTest, AReplyInTwoPiecesKeepsTheGapBetweenThem) {
  // With "--split-gap 60" the board delivers its reply in two pieces with a pause between them.
  // The recording has to keep each piece with its own offset.
  testing::BoardProcess board(dir.Path(), 4, {"--split-gap", "60"});
  const auto result = Cli({"--port", "COM4", "--record", "session.jsonl", "send", "FF"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const auto lines = Recording();
  ASSERT_EQ(lines.size(), 6U) << dir.ReadFile("session.jsonl");
  const Json& read = lines[4];
  ASSERT_EQ(read["parts"].size(), 2U) << read.dump();
  // Each part is [offset, text]. The first offset is 0, so offsets count from the first piece.
  EXPECT_EQ(read["parts"][0][0], 0);
  // Only 10 is demanded of the second offset rather than the 60 asked for, which leaves slack for
  // timing.
  EXPECT_GE(read["parts"][1][0].get<int>(), 10);
  std::string joined = read["parts"][0][1].get<std::string>();
  joined.append(read["parts"][1][1].get<std::string>());
  // The parts joined in order must equal the whole read, so splitting neither loses nor repeats
  // text.
  EXPECT_EQ(joined, read["read"].get<std::string>());
}

TEST_F(RecordCliTest, AfterASearchOnlyThePortFoundIsRecorded) {
  testing::BoardProcess board(dir.Path(), 4);
  // The search tries COM4, then COM3. Only COM4 has a board.
  const auto result = Cli({"--search", "COM4,COM3", "--record", "session.jsonl", "send", "FF"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const auto lines = Recording();
  ASSERT_FALSE(lines.empty());
  // The identification found while searching goes into the header's board field.
  EXPECT_THAT(lines[0]["board"].get<std::string>(), HasSubstr("MXD5230"));
  std::vector<Json> writes;
  for (const Json& line : lines) {
    if (line.contains("open")) {
      // Each recorded open names COM4, so ports probed during the search leave no open line.
      EXPECT_EQ(line["open"], "COM4");
    }
    if (line.contains("write")) writes.push_back(line["write"]);
  }
  // Exactly one write is recorded, the sent command's frame. Frames exchanged while searching stay
  // out of the recording.
  EXPECT_EQ(writes, std::vector<Json>{BuildFrame("FF")});
}

TEST_F(RecordCliTest, AFileThatCannotBeMadeStopsTheCommandBeforeItSendsAnything) {
  // The board writes every frame it receives to the trace file, which is how the test shows that
  // nothing was sent.
  testing::BoardProcess board(dir.Path(), 4, {"--trace", (dir.Path() / "trace").string()});
  const auto result =
      Cli({"--port", "COM4", "--record", "no/such/folder/session.jsonl", "send", "FF"});
  // A recording file in a missing folder cannot be created. The CLI exits with 2 and names the
  // path.
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("no/such/folder/session.jsonl"));
  // The trace is empty, so the recording file is set up before any frame goes to the board.
  EXPECT_EQ(dir.ReadFile("trace"), "");
}

}  // namespace
}  // namespace corvex
