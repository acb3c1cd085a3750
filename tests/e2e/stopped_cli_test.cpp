// corvex-cli when something outside it stops: a signal in the middle of a run or a pattern
// file, a run killed outright, a board that goes away during a run and comes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "host_port.h"
#include "interactive_process.h"
#include "log_lines.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path kDigitestExamples = fs::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";

class StoppedCliTest : public ::testing::Test {
 protected:
  // Every board started here traces received frames to "trace". `options` is a copy, so callers'
  // lists are unchanged.
  void StartBoard(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--trace", "trace"});
    board = std::make_unique<testing::BoardProcess>(dir.Path(), 3, options);
  }

  [[nodiscard]] std::vector<std::string> CliArguments(std::vector<std::string> arguments) const {
    // Every CLI run looks in `dir` for its ports and uses COM3, the port number StartBoard gives
    // the board.
    arguments.insert(arguments.begin(), {"--port-dir", dir.Path().string(), "--port", "COM3"});
    return arguments;
  }

  [[nodiscard]] std::vector<std::string> Log() const {
    return testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  }

  // Waits (up to 20 s) until `shown` holds for the test's directory.
  template <typename Condition>
  [[nodiscard]] static bool Eventually(Condition shown) {
    // 2000 turns of 10 ms give the 20 s limit.
    for (int turn = 0; turn < 2000; ++turn) {
      if (shown()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  [[nodiscard]] bool LogShows(const std::string& text) const {
    return Eventually([&] {
      // The log is read again on each turn, because the run is still writing it.
      const std::vector<std::string> log = Log();
      return std::ranges::find(log, text) != log.end();
    });
  }

  testing::TempDir dir;
  std::unique_ptr<testing::BoardProcess> board;
};

struct SignalCase {
  const char* name;
  // Sent to the running CLI. `signalName` is the text its stop message must contain.
  int signal;
  const char* signalName;
};

class InterruptedRunTest : public StoppedCliTest,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptedRunTest, EndsTheExchangeLogsTheStopWritesJUnitAndExitsThree) {
  StartBoard();
  // "wait 30" gives time to deliver the signal. The second send must never go out.
  std::ofstream(dir.Path() / "program.tp") << "send 120C\nwait 30\nsend 121C\n";
  testing::InteractiveProcess run(CORVEX_CLI_EXECUTABLE,
                                  CliArguments({"run", "program.tp", "--junit", "run.xml"}));
  // Waits until the run is inside the wait, so the signal arrives after the first exchange and
  // before the second.
  ASSERT_TRUE(LogShows("... wait 30"));
  run.Signal(GetParam().signal);
  const auto result = run.Finish();

  EXPECT_EQ(result.exitStatus, 3) << result.err;
  // The same stop text must appear on stderr and as the last log line.
  const std::string interrupted =
      std::string("Interrupted by ") + GetParam().signalName + "; the run stopped";
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: " + interrupted + "\n"));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back(), interrupted);
  EXPECT_THAT(Log(), Not(Contains(HasSubstr("<unended>"))));
  // Only the first frame reached the board.
  EXPECT_EQ(dir.ReadFile("trace"), "0109000304120C0000\n");
  EXPECT_THAT(dir.ReadFile("run.xml"),
              HasSubstr(R"(<error message="interrupted by a signal at program.tp:2")"));
  // After the stop, the board's port is no longer held exclusively.
  EXPECT_FALSE(testing::TerminalIsExclusive(board->LinkPath()));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRunTest,
                         ::testing::Values(SignalCase{"Sigint", SIGINT, "SIGINT"},
                                           SignalCase{"Sigterm", SIGTERM, "SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoppedCliTest, AnInterruptedPatternFileStopsSendingAndExitsThree) {
  StartBoard({"--scenario", (kDigitestExamples / "board.json").string(), "--delay", "20"});
  std::ofstream patterns(dir.Path() / "long.tpat");
  patterns << ":A,B,CLK,Y,N,X,Q,C0,C1\n.FFF8\n";
  // 2000 pattern lines are far more than are sent before the signal. The file is closed so the CLI
  // reads it whole.
  for (int line = 0; line < 2000; ++line) patterns << (line % 2 == 0 ? "A50\n" : "D30\n");
  patterns << "$\n";
  patterns.close();
  testing::InteractiveProcess digitest(CORVEX_CLI_EXECUTABLE,
                                       CliArguments({"digitest", "long.tpat", "--lines", "1"}));
  // One trace line is written per frame the board received.
  const auto packets = [this] { return std::ranges::count(dir.ReadFile("trace"), '\n'); };
  ASSERT_TRUE(Eventually([&] { return packets() >= 10; }));
  digitest.Signal(SIGINT);
  const auto result = digitest.Finish();

  EXPECT_EQ(result.exitStatus, 3) << result.err;
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: Interrupted by SIGINT; the run stopped\n"));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back(), "Interrupted by SIGINT; the run stopped");
  // Fewer than 1000 frames means sending stopped soon after the signal.
  EXPECT_LT(packets(), 1000);
}

TEST_F(StoppedCliTest, APortHeldByARunIsBusyAndOpensAgainOnceTheRunIsKilled) {
  StartBoard();
  std::ofstream(dir.Path() / "program.tp") << "send 120C\nwait 30\n";
  testing::InteractiveProcess run(CORVEX_CLI_EXECUTABLE, CliArguments({"run", "program.tp"}));
  ASSERT_TRUE(LogShows("... wait 30"));
  // A second CLI, with its own log, tries the port while the first run holds it in its wait. It
  // fails with exit status 1 and reports the port as busy.
  const auto busy = testing::RunProcess(CORVEX_CLI_EXECUTABLE,
                                        CliArguments({"--log", "second.log", "send", "120C"}));
  EXPECT_EQ(busy.exitStatus, 1);
  EXPECT_THAT(busy.err, HasSubstr("busy: held by another program"));

  run.Signal(SIGKILL);
  // The run is killed outright with no chance to clean up. The port is still no longer exclusive,
  // and the next send succeeds.
  EXPECT_EQ(run.Finish().exitStatus, 128 + SIGKILL);
  EXPECT_FALSE(testing::TerminalIsExclusive(board->LinkPath()));
  const auto again = testing::RunProcess(CORVEX_CLI_EXECUTABLE,
                                         CliArguments({"--log", "second.log", "send", "120C"}));
  EXPECT_EQ(again.exitStatus, 0) << again.err;
}

TEST_F(StoppedCliTest, ARunGoesOnWithABoardStartedAgainOnItsPortDuringAWait) {
  StartBoard();
  // Keeps the device the port link pointed to before the board is lost.
  const fs::path lostDevice = fs::read_symlink(board->LinkPath());
  std::ofstream(dir.Path() / "program.tp") << "send 120C\nwait 3\nsend 121C\n";
  testing::InteractiveProcess run(CORVEX_CLI_EXECUTABLE,
                                  {"--port-dir", dir.Path().string(), "--port", "COM3",
                                   "--reply-timeout", "3000", "run", "program.tp"});
  ASSERT_TRUE(LogShows("... wait 3"));
  // The board is killed during the 3 s wait and restarted on the same port with a new trace file.
  // Its link must point at a different device.
  board->Kill();
  board = std::make_unique<testing::BoardProcess>(dir.Path(), 3,
                                                  std::vector<std::string>{"--trace", "trace2"});
  const fs::path backDevice = fs::read_symlink(board->LinkPath());
  ASSERT_NE(backDevice, lostDevice);
  const auto result = run.Finish();

  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Only the frame after the wait reached the new board.
  EXPECT_EQ(dir.ReadFile("trace2"), "0109000304121C0000\n");
  const std::vector<std::string> log = Log();
  // The log names the link with its old device and says the port will be opened again. No timeout
  // occurs, because the frame goes out on the reopened port.
  EXPECT_THAT(log, Contains("Lost the link on COM3 (" + board->LinkPath().string() + " -> " +
                            lostDevice.string() +
                            "): Input/output error; the next exchange opens the port again"));
  EXPECT_THAT(log, Not(Contains("*** Read TIMEOUT ***")));
  // The frame is logged again as it goes out on the port opened anew, and its reply follows.
  const auto resent = std::find(log.rbegin(), log.rend(), "--> 0109000304121C0000");
  ASSERT_NE(resent, log.rend());
  EXPECT_EQ(*std::next(resent), "COM3");
  ASSERT_NE(resent, log.rbegin());
  EXPECT_THAT(*std::prev(resent), ::testing::StartsWith("<-- "));
}

}  // namespace
}  // namespace corvex
