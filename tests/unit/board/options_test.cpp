/*
 * Checks ParseOptions, which fills a BoardOptions with a port directory and one PortOptions per
 * board and returns kServe, kHelp or kError, putting the reason in the error text. Each --com
 * starts a board: options given before the first --com apply to every board, options after it
 * apply to that board alone, and --baud-pacing applies to all wherever it appears. A replay may
 * stand in for --com and leave the COM number to the recording. The cases also pin down the
 * defaults of the acknowledgement faults and the values the parser refuses.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvex::board {
namespace {

using std::chrono::milliseconds;

// Taking the vector by value lets each test pass a braced list of arguments directly.
OptionsResult Parse(std::vector<std::string_view> args, BoardOptions& options, std::string& error) {
  return ParseOptions(args, options, error);
}

TEST(OptionsTest, PortAloneServesWithoutFaults) {
  BoardOptions options;
  std::string error;
  // The error text is streamed only when the assertion fails, to show why the parse did not serve.
  ASSERT_EQ(Parse({"--port-dir", "/tmp/ports", "--com", "3"}, options, error),
            OptionsResult::kServe)
      << error;
  EXPECT_EQ(options.portDir, "/tmp/ports");
  ASSERT_EQ(options.boards.size(), 1u);
  const PortOptions& board = options.boards[0];
  EXPECT_EQ(board.com, 3);
  // With no other options the board has no trace or scenario, an exit count of 0 and default
  // faults.
  EXPECT_TRUE(board.traceFile.empty());
  EXPECT_TRUE(board.scenarioFile.empty());
  EXPECT_EQ(board.exitAfter, 0);
  EXPECT_EQ(board.faults, FaultOptions{});
}

TEST(OptionsTest, EveryOptionIsRead) {
  BoardOptions options;
  std::string error;
  // The single --com comes first, so every option after it lands on that one board.
  ASSERT_EQ(Parse({"--com",
                   "12",
                   "--port-dir",
                   "d",
                   "--trace",
                   "t.txt",
                   "--scenario",
                   "s.txt",
                   "--drop-every",
                   "4",
                   "--garble-every",
                   "5",
                   "--delay",
                   "30",
                   "--split-gap",
                   "0",
                   "--exit-after",
                   "7",
                   "--baud-pacing",
                   "--drop-ack-every",
                   "3",
                   "--late-ack-every",
                   "2",
                   "--ack-delay",
                   "250"},
                  options, error),
            OptionsResult::kServe)
      << error;
  ASSERT_EQ(options.boards.size(), 1u);
  const PortOptions& board = options.boards[0];
  EXPECT_EQ(board.com, 12);
  EXPECT_EQ(board.traceFile, "t.txt");
  EXPECT_EQ(board.scenarioFile, "s.txt");
  EXPECT_EQ(board.faults.dropEvery, 4);
  EXPECT_EQ(board.faults.garbleEvery, 5);
  EXPECT_EQ(board.faults.delay, milliseconds(30));
  // A split gap of 0 is accepted and kept as zero, unlike the zero counts refused further down.
  EXPECT_EQ(board.faults.splitGap, milliseconds(0));
  EXPECT_EQ(board.exitAfter, 7);
  EXPECT_TRUE(board.faults.baudPacing);
  // The three acknowledgement options fill AckFaults in the order drop count, late count, delay.
  EXPECT_EQ(board.faults.acks, (AckFaults{3, 2, milliseconds(250)}));
}

// Options before the first --com are every board's; after a --com, that board's alone.
struct BoardsCase {
  std::vector<std::string_view> args;
  std::vector<PortOptions> boards;
};

void PrintTo(const BoardsCase& c, std::ostream* os) {
  // Prints the arguments as the parameter's name in gtest output.
  for (auto arg : c.args) *os << arg << ' ';
}

// Builds an expected board from the only three fields the test compares: COM, faults and trace
// file.
PortOptions Port(int com, FaultOptions faults = {}, std::string trace = "") {
  PortOptions port;
  port.com = com;
  port.faults = faults;
  port.traceFile = trace;
  return port;
}

FaultOptions Paced() {
  FaultOptions faults;
  faults.baudPacing = true;
  return faults;
}

// Faults that carry only acknowledgement settings, with pacing when asked for.
FaultOptions Acks(AckFaults acks, bool paced = false) {
  FaultOptions faults;
  faults.acks = acks;
  faults.baudPacing = paced;
  return faults;
}

class OptionsBoardsTest : public ::testing::TestWithParam<BoardsCase> {};

TEST_P(OptionsBoardsTest, EachComIsABoardWithItsOwnOptions) {
  // Every case gets "--port-dir d" in front, because the parser refuses to serve without it.
  std::vector<std::string_view> args = {"--port-dir", "d"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  BoardOptions options;
  std::string error;
  ASSERT_EQ(Parse(args, options, error), OptionsResult::kServe) << error;
  ASSERT_EQ(options.boards.size(), GetParam().boards.size());
  // Boards come out in the order their --com options appear.
  for (std::size_t i = 0; i < options.boards.size(); ++i) {
    const PortOptions& got = options.boards[i];
    const PortOptions& want = GetParam().boards[i];
    EXPECT_EQ(got.com, want.com) << i;
    EXPECT_EQ(got.faults, want.faults) << i;
    EXPECT_EQ(got.traceFile, want.traceFile) << i;
  }
}

// Board 3's --drop-ack-every 5 ends at the next --com, so board 4 keeps default faults, and the
// unset late count stays 0 beside the 150 ms delay. In the last case the shared --ack-delay 200
// alone would make every acknowledgement late (count 1); board 4's own --late-ack-every 2 replaces
// only that count, keeping the shared 200 ms delay and the pacing.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsBoardsTest,
    ::testing::Values(BoardsCase{{"--com", "3", "--com", "4"}, {Port(3), Port(4)}},
                      BoardsCase{{"--baud-pacing", "--com", "3", "--com", "4"},
                                 {Port(3, Paced()), Port(4, Paced())}},
                      // Pacing is the lines' speed: every board's, wherever given.
                      BoardsCase{{"--com", "3", "--com", "4", "--baud-pacing"},
                                 {Port(3, Paced()), Port(4, Paced())}},
                      BoardsCase{{"--com", "3", "--trace", "a", "--com", "4", "--trace", "b"},
                                 {Port(3, {}, "a"), Port(4, {}, "b")}},
                      // A lone board may take its options on either side of its --com.
                      BoardsCase{{"--trace", "a", "--com", "3"}, {Port(3, {}, "a")}},
                      BoardsCase{{"--com", "3", "--drop-ack-every", "5", "--com", "4"},
                                 {Port(3, Acks({5, 0, milliseconds(150)})), Port(4)}},
                      // A delay alone makes every acknowledgement late; a count alone uses 150 ms.
                      BoardsCase{{"--com", "3", "--ack-delay", "300"},
                                 {Port(3, Acks({0, 1, milliseconds(300)}))}},
                      BoardsCase{{"--com", "3", "--late-ack-every", "4"},
                                 {Port(3, Acks({0, 4, milliseconds(150)}))}},
                      // Given for every board, then one board's own on top.
                      BoardsCase{{"--baud-pacing", "--ack-delay", "200", "--com", "3", "--com", "4",
                                  "--late-ack-every", "2"},
                                 {Port(3, Acks({0, 1, milliseconds(200)}, true)),
                                  Port(4, Acks({0, 2, milliseconds(200)}, true))}}));

// A replay names its port in the recording: without --com the board is left to take it from
// there (com -1); with --com, that COM wins.
TEST(OptionsTest, ReplayNeedsNoCom) {
  BoardOptions options;
  std::string error;
  // --replay-match after --replay sets replayByContent.
  ASSERT_EQ(Parse({"--port-dir", "d", "--replay", "prog.jsonl", "--replay-match"}, options, error),
            OptionsResult::kServe)
      << error;
  ASSERT_EQ(options.boards.size(), 1u);
  // Without --com the board's COM is -1, left for the recording to name.
  EXPECT_EQ(options.boards[0].com, -1);
  EXPECT_EQ(options.boards[0].replayFile, "prog.jsonl");
  EXPECT_TRUE(options.boards[0].replayByContent);

  // The same BoardOptions is parsed into again; two boards and a cleared match flag show that the
  // first parse's result does not carry over.
  ASSERT_EQ(Parse({"--port-dir", "d", "--com", "3", "--replay", "a.jsonl", "--com", "4", "--replay",
                   "b.jsonl"},
                  options, error),
            OptionsResult::kServe)
      << error;
  ASSERT_EQ(options.boards.size(), 2u);
  EXPECT_EQ(options.boards[0].replayFile, "a.jsonl");
  // Without --replay-match a replay is not matched by content.
  EXPECT_FALSE(options.boards[0].replayByContent);
  EXPECT_EQ(options.boards[1].com, 4);
  // The second board takes the replay file given after its own --com.
  EXPECT_EQ(options.boards[1].replayFile, "b.jsonl");
}

TEST(OptionsTest, ComNumbersAreReadFromPortNames) {
  // Only the exact upper-case "COM" prefix followed by a number is read: COM0 and COM12 pass,
  // COM13 does not.
  EXPECT_EQ(ComNumber("COM0"), 0);
  EXPECT_EQ(ComNumber("COM12"), 12);
  EXPECT_EQ(ComNumber("COM13"), std::nullopt);
  // Lower case, other device names and a bare prefix all give nullopt.
  EXPECT_EQ(ComNumber("com3"), std::nullopt);
  EXPECT_EQ(ComNumber("/dev/ttyUSB0"), std::nullopt);
  EXPECT_EQ(ComNumber("COM"), std::nullopt);
}

TEST(OptionsTest, HelpAsksForTheUsage) {
  BoardOptions options;
  std::string error;
  // Help wins without the otherwise required --port-dir and --com, and "-h" counts too, even after
  // other options.
  EXPECT_EQ(Parse({"--help"}, options, error), OptionsResult::kHelp);
  EXPECT_EQ(Parse({"--port-dir", "d", "-h"}, options, error), OptionsResult::kHelp);
  // Usage must mention pacing, the three acknowledgement options and the form of a command line
  // that serves several boards.
  for (std::string_view option : {"--baud-pacing", "--drop-ack-every", "--late-ack-every",
                                  "--ack-delay", "--com N [board options] [--com N"}) {
    EXPECT_NE(Usage().find(option), std::string_view::npos) << option;
  }
}

TEST(OptionsTest, BadCommandLinesAreRefusedWithAReason) {
  // Each command line below must be refused with a non-empty reason: no arguments, no --com or no
  // --port-dir, a COM of x, 3x, -1 or 13, a zero count for any of the five counting options, a
  // negative or missing delay, an empty trace or replay file, an unknown option or stray argument,
  // an acknowledgement delay of 60001 ms, a COM given twice, one trace file that two boards would
  // write, and --replay-match without --replay.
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
      {"--port-dir", "d", "--com", "3", "--drop-ack-every", "0"},
      {"--port-dir", "d", "--com", "3", "--late-ack-every", "0"},
      {"--port-dir", "d", "--com", "3", "--ack-delay", "60001"},
      {"--port-dir", "d", "--com", "3", "--com", "3"},
      {"--port-dir", "d", "--trace", "t", "--com", "3", "--com", "4"},
      {"--port-dir", "d", "--com", "3", "--trace", "t", "--com", "4", "--trace", "t"},
      {"--port-dir", "d", "--com", "3", "--replay", ""},
      {"--port-dir", "d", "--com", "3", "--replay-match"},
  };
  for (const auto& args : cases) {
    BoardOptions options;
    std::string error;
    std::string line;
    // Joins the arguments so that a failure shows the whole command line.
    for (auto arg : args) line += std::string(arg) + " ";
    EXPECT_EQ(Parse(args, options, error), OptionsResult::kError) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(OptionsTest, ReasonsNameWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // These reasons are compared in full. A repeated COM is named as "COM4 given twice"; "--trace t"
  // after each of two --com options is refused because both boards would write the same file; and
  // --replay-match given before any --com still needs a --replay.
  const Case cases[] = {
      {{"--port-dir", "d", "--com", "3", "--bogus"}, "unknown option '--bogus'"},
      {{"--port-dir", "d", "--com", "4", "--com", "4"}, "COM4 given twice"},
      {{"--port-dir", "d", "--com", "3", "--trace", "t", "--com", "4", "--trace", "t"},
       "two boards would write the trace file t"},
      {{"--port-dir", "d", "--replay-match", "--com", "3"}, "--replay-match needs --replay FILE"},
  };
  for (const Case& c : cases) {
    BoardOptions options;
    std::string error;
    // The result is not checked here; only the reason text is.
    Parse(c.args, options, error);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace corvex::board
