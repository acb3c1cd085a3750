// corvex-board as a black box: a host written with plain POSIX calls talks to the real
// executable through its port link.
#include "board_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host_port.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

using testing::HostPort;

// The identify request; its reply holds "MXD52" and the firmware version, as the scenario test
// shows.
const std::string kIdentify = "0108000304FF0000";
// The version request, answered with the bare version, "V1.0" unless a scenario sets another.
const std::string kVersion = "0108000304FE0000";

class BoardProcessTest : public ::testing::Test {
 protected:
  // Relative names used by the tests, such as board.trace, are read back through dir_, so they
  // land inside this folder.
  testing::TempDir dir_;
};

TEST_F(BoardProcessTest, IdentifiesAsTheEvaluationBoard) {
  testing::BoardProcess board(dir_.Path(), 3);
  // The board serves its pseudo-terminal through a COMn symlink in the port folder, named after
  // its number.
  EXPECT_EQ(board.LinkPath(), dir_.Path() / "COM3");
  EXPECT_TRUE(fs::is_symlink(board.LinkPath()));
  HostPort host(board.LinkPath());
  ASSERT_TRUE(host.IsOpen());
  const std::string reply = host.Exchange(kIdentify);
  EXPECT_THAT(reply, HasSubstr("MXD52"));
  EXPECT_THAT(reply, EndsWith("\r\n"));
  // A two-byte payload answered with a single bracketed value.
  EXPECT_EQ(host.Exchange("0109000304120B0000"), "[87]\r\n");
}

TEST_F(BoardProcessTest, MalformedFrameGetsAnErrorReportAndTheBoardGoesOn) {
  testing::BoardProcess board(dir_.Path(), 3);
  HostPort host(board.LinkPath());
  // The two faults get different reports, and the board keeps serving afterwards.
  EXPECT_EQ(host.Exchange("0108000304FF1111"), "[x02]\r\n");
  EXPECT_EQ(host.Exchange("0109000304FF0000"), "[x03]\r\n");
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
}

TEST_F(BoardProcessTest, HostsMayComeAndGo) {
  testing::BoardProcess board(dir_.Path(), 5);
  for (int session = 0; session < 3; ++session) {
    // Each session opens and closes the pseudo-terminal; the board must survive the close and
    // serve the next open.
    HostPort host(board.LinkPath());
    ASSERT_TRUE(host.IsOpen()) << "session " << session;
    EXPECT_EQ(host.Exchange(kVersion), "V1.0\r\n") << "session " << session;
  }
}

TEST_F(BoardProcessTest, SigtermEndsTheBoardAndRemovesTheLink) {
  testing::BoardProcess board(dir_.Path(), 3);
  EXPECT_EQ(board.Stop(), 0);
  // symlink_status looks at the link itself; exists on a dangling link would follow it and report
  // false for the wrong reason.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.Path() / "COM3")));
}

TEST_F(BoardProcessTest, TraceRecordsEveryTextInArrivalOrder) {
  testing::BoardProcess board(dir_.Path(), 3, {"--trace", "board.trace"});
  {
    // The block closes the host before the trace is read; "XYZ", which is no frame, is traced too.
    HostPort host(board.LinkPath());
    host.Exchange(kIdentify);
    host.Exchange("XYZ");
    host.Exchange(kVersion);
  }
  EXPECT_EQ(dir_.ReadFile("board.trace"), kIdentify + "\nXYZ\n" + kVersion + "\n");
  EXPECT_EQ(board.Stop(), 0);
}

TEST_F(BoardProcessTest, ScenarioSetsRegistersAndVersion) {
  // A pending interrupt, and a firmware of another version.
  std::ofstream("board.scenario") << R"({"registers": {"0C": "A5"}, "version": "V3.1"})";
  testing::BoardProcess board(dir_.Path(), 3, {"--scenario", "board.scenario"});
  HostPort host(board.LinkPath());
  EXPECT_EQ(host.Exchange("0109000304120C0000"), "[A5]\r\n");
  EXPECT_EQ(host.Exchange(kIdentify), "MXD5230 EVM V3.1\r\n");
}

TEST_F(BoardProcessTest, DropEveryLosesEveryNthReply) {
  testing::BoardProcess board(dir_.Path(), 3, {"--drop-every", "2"});
  HostPort host(board.LinkPath());
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
  // Write sends without reading, so the dropped reply leaves nothing to read back.
  host.Write(kVersion);
  // The next line to arrive answers the third text: the version reply was never sent.
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
}

TEST_F(BoardProcessTest, GarbleEveryCorruptsTheReplyButKeepsItsLineEnd) {
  // With 1, every reply is garbled.
  testing::BoardProcess board(dir_.Path(), 3, {"--garble-every", "1"});
  HostPort host(board.LinkPath());
  const std::string reply = host.Exchange(kIdentify);
  EXPECT_THAT(reply, EndsWith("\r\n"));
  EXPECT_THAT(reply, Not(HasSubstr("MXD52")));
}

TEST_F(BoardProcessTest, SplitAndPacedReplyArrivesWhole) {
  testing::BoardProcess board(dir_.Path(), 3, {"--split-gap", "20", "--baud-pacing"});
  HostPort host(board.LinkPath());
  // Despite the pauses and the pacing, the one Exchange returns the whole line.
  EXPECT_EQ(host.Exchange(kIdentify), "MXD5230 EVM V1.0\r\n");
}

TEST_F(BoardProcessTest, ExitAfterAnswersTheLastTextThenLeaves) {
  testing::BoardProcess board(dir_.Path(), 3, {"--exit-after", "2"});
  HostPort host(board.LinkPath());
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
  EXPECT_EQ(host.Exchange(kVersion), "V1.0\r\n");
  // Wait returns the exit status; 0 shows the board left normally and removed its link.
  EXPECT_EQ(board.Wait(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(board.LinkPath())));
}

TEST_F(BoardProcessTest, ReplacesALinkLeftBehindButNoOtherFile) {
  // A dangling link, as a board that died would leave, is replaced; a regular file with the COM
  // name is refused with runtime_error and left in place.
  fs::create_symlink("/dev/null/gone", dir_.Path() / "COM3");
  testing::BoardProcess board(dir_.Path(), 3);
  HostPort host(board.LinkPath());
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));

  std::ofstream(dir_.Path() / "COM4") << "a file";
  EXPECT_THROW(testing::BoardProcess(dir_.Path(), 4), std::runtime_error);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_.Path() / "COM4")));
}

TEST_F(BoardProcessTest, ASecondBoardOnALiveBoardsComIsRefusedAndNamesIt) {
  testing::BoardProcess first(dir_.Path(), 3);
  const std::string pty = fs::read_symlink(first.LinkPath()).string();
  // RunProcess starts the second board directly so its status and stderr can be checked; it exits
  // 1, unlike the status 2 of a command-line mistake.
  const auto second = testing::RunProcess(CORVEX_BOARD_EXECUTABLE,
                                          {"--port-dir", dir_.Path().string(), "--com", "3"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.err, "corvex-board: COM3 is served by a live board (pid " +
                            std::to_string(first.Pid()) + " on " + pty +
                            "); not taking its link over\n");
  // The live board's link still points at its own pseudo-terminal.
  EXPECT_EQ(fs::read_symlink(first.LinkPath()), pty);
  HostPort host(first.LinkPath());
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
}

TEST_F(BoardProcessTest, ABoardThatWasKilledLeavesItsComFreeForTheNext) {
  testing::BoardProcess killed(dir_.Path(), 3);
  // Unlike the live board above, a killed one does not keep its COM: the next board takes the same
  // link over and answers.
  killed.Kill();
  testing::BoardProcess next(dir_.Path(), 3);
  HostPort host(next.LinkPath());
  EXPECT_THAT(host.Exchange(kIdentify), HasSubstr("MXD52"));
}

TEST_F(BoardProcessTest, ScenarioAndComMistakesAreNamedWithTheirReason) {
  const std::string dir = dir_.Path().string();
  fs::create_directory(dir_.Path() / "scenarios");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--scenario", dir + "/absent.json"},
       "corvex-board: cannot read scenario file " + dir +
           "/absent.json: No such file or directory\n"},
      {{"--scenario", dir + "/scenarios"},
       "corvex-board: scenario " + dir + "/scenarios is a directory, not a file\n"},
      {{"--com", "13"},
       "corvex-board: bad value '13' for --com (0 to 12); try 'corvex-board --help'\n"},
      {{"--com", "-1"},
       "corvex-board: bad value '-1' for --com (0 to 12); try 'corvex-board --help'\n"},
  };
  for (const auto& [extra, message] : cases) {
    // Every case starts from a valid command line on COM5, so only the added arguments are at
    // fault.
    std::vector<std::string> arguments = {"--port-dir", dir, "--com", "5"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto result = testing::RunProcess(CORVEX_BOARD_EXECUTABLE, arguments);
    EXPECT_EQ(result.exitStatus, 2) << message;
    EXPECT_TRUE(result.err.starts_with(message)) << result.err;
  }
  // No case got as far as creating the COM5 link.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.Path() / "COM5")));
}

TEST_F(BoardProcessTest, ACommandLineMistakeIsOneLineThatPointsToTheHelp) {
  const std::string dir = dir_.Path().string();
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--port-dir", dir, "--com", "5", "--frob"}, "unknown option '--frob'"},
      {{"--port-dir", dir, "--com"}, "missing value for --com"},
      {{"--com", "5"}, "--port-dir and --com (or --replay) are required"},
  };
  for (const auto& [arguments, reason] : cases) {
    const auto result = testing::RunProcess(CORVEX_BOARD_EXECUTABLE, arguments);
    EXPECT_EQ(result.exitStatus, 2) << reason;
    // Each mistake is one line: the program name, the reason and the pointer to --help.
    EXPECT_EQ(result.err, "corvex-board: " + reason + "; try 'corvex-board --help'\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(BoardProcessTest, BadCommandLinesExitWithStatusTwo) {
  std::ofstream("bad.scenario") << "{\"registers\": {\"00\": \"21\"},\n \"registr\": {}}";
  for (const std::string args :
       {"--com 3", "--port-dir . --com x", "--port-dir . --com 3 --delay",
        "--port-dir . --com 3 --bogus 1", "--port-dir . --com 3 --scenario bad.scenario"}) {
    // The shell's 2>err redirect rewrites the file on each run, so the check after the loop sees
    // the last case's message.
    const std::string command = std::string(CORVEX_BOARD_EXECUTABLE) + " " + args + " 2>err";
    const int status = std::system(command.c_str());
    // WIFEXITED rules out a death by signal before the exit status is read.
    ASSERT_TRUE(WIFEXITED(status)) << args;
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
    EXPECT_THAT(dir_.ReadFile("err"), HasSubstr("corvex-board: ")) << args;
  }
  EXPECT_THAT(dir_.ReadFile("err"), HasSubstr("bad.scenario: unknown key \"registr\""));
  // With --port-dir . the link would have been COM3 in the current folder; none of the runs
  // created it.
  EXPECT_FALSE(fs::exists(fs::symlink_status("COM3")));
}

}  // namespace
}  // namespace corvex
