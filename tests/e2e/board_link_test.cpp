// The reader link and the port search against corvex-board over pseudo-terminals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "core_reset.h"
#include "far_end.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "log_lines.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class BoardLinkTest : public ::testing::Test {
 protected:
  // ResetCore on both ends keeps core state set by one test out of the next; the port directory
  // points COM names at the temporary folder, where each BoardProcess puts its COMn link.
  BoardLinkTest() {
    ResetCore();
    SetPortDirectory(dir.Path().string());
  }
  ~BoardLinkTest() override { ResetCore(); }

  // The texts of the link's log file, without their time stamps.
  [[nodiscard]] std::vector<std::string> FileLog() const {
    return testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  }

  // One framed exchange on the current port.
  static std::string Exchange(std::string_view payload, std::size_t size = kReplyCapacity) {
    std::string reply;
    // The reply stays empty when the send fails, so callers test for "" rather than for an error
    // code.
    if (SendCommand(payload, kFramedMode) == 0) ReadReply(reply, size);
    return reply;
  }

  testing::TempDir dir;
  testing::RecordingShell shell;
};

TEST_F(BoardLinkTest, SearchTakesTheHighestBoardAndLogsEveryNameTried) {
  testing::BoardProcess low(dir.Path(), 3, {"--trace", "com3.trace"});
  testing::BoardProcess high(dir.Path(), 7, {"--trace", "com7.trace"});
  // Searched from COM12 downward: the first six log lines are the names tried, and the probe goes
  // to COM7 alone.
  EXPECT_EQ(AutoDetectPort(), kPortFound);
  EXPECT_EQ(PortName(), "COM7");
  EXPECT_EQ(HiddenPortList().selected, 6);
  const auto log = FileLog();
  ASSERT_GE(log.size(), 10U);
  EXPECT_THAT(
      std::vector<std::string>(log.begin(), log.begin() + 7),
      ElementsAre("COM12", "COM11", "COM10", "COM9", "COM8", "COM7", "--> 0108000304FF0000"));
  EXPECT_THAT(log[7], StartsWith("<-- "));
  EXPECT_THAT(log[7], HasSubstr("MXD52"));
  EXPECT_EQ(log.back(), "**** COM Port found! ****");
  EXPECT_EQ(dir.ReadFile("com7.trace"), "0108000304FF0000\n");
  EXPECT_EQ(dir.ReadFile("com3.trace"), "") << "the search stops at the first board";
  // The probe's handle is closed: the first exchange opens the port anew.
  EXPECT_THAT(Exchange("FF"), HasSubstr("MXD52"));
  EXPECT_EQ(FileLog()[log.size() + 1], "COM7");
}

TEST_F(BoardLinkTest, SearchSkipsSilentPortsAndOtherDevices) {
  testing::BoardProcess board(dir.Path(), 2);
  testing::FarEnd silent;
  // The silent end never answers and costs a read timeout; the stranger answers with a line that
  // is not the board's, so both are passed over for COM2 below them.
  std::filesystem::create_symlink(silent.DevicePath(), dir.Path() / "COM5");
  testing::FarEnd stranger;
  std::filesystem::create_symlink(stranger.DevicePath(), dir.Path() / "COM4");
  // Answers on its own thread because AutoDetectPort blocks while it waits for the reply; the join
  // follows the search, so the thread cannot outlive stranger.
  std::thread answerer([&stranger] {
    if (!stranger.Receive(5000).empty()) stranger.Send("READY 4.2\r\n");
  });
  EXPECT_EQ(AutoDetectPort(), kPortFound);
  answerer.join();
  EXPECT_EQ(PortName(), "COM2");
  const auto log = FileLog();
  EXPECT_THAT(log, Contains("*** Read TIMEOUT ***"));
  EXPECT_THAT(log, Contains("<-- READY 4.2"));
  // Both probed handles were closed again.
  EXPECT_TRUE(SerialPort::Open(silent.DevicePath()).IsOpen());
  EXPECT_TRUE(SerialPort::Open(stranger.DevicePath()).IsOpen());
}

TEST_F(BoardLinkTest, FailedSearchKeepsThePortNameAndShowsNothing) {
  EXPECT_EQ(AutoDetectPort(), kNoPortFound);
  EXPECT_EQ(PortName(), "");
  EXPECT_THAT(shell.boxes, IsEmpty());
  // With no board all thirteen names, COM12 to COM0, are tried, one log line each, the last being
  // COM0.
  EXPECT_EQ(FileLog().size(), 13U);
  EXPECT_EQ(FileLog().back(), "COM0");

  testing::BoardProcess board(dir.Path(), 0);
  EXPECT_EQ(AutoDetectPort(), kPortFound) << "COM0 is tried too";
  EXPECT_EQ(PortName(), "COM0");
  EXPECT_EQ(HiddenPortList().items.back(), "COM0");
  board.Stop();
  EXPECT_EQ(RedetectPort(), kNoPortFound);
  EXPECT_EQ(PortName(), "COM0");
}

TEST_F(BoardLinkTest, DisabledChipRefusesEveryProbe) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  testing::BoardProcess other(dir.Path(), 8, {"--trace", "trace8"});
  SetChipEnabledFlag(0);
  // With the chip flag at 0 no probe is written, which the two empty traces confirm; the user is
  // asked to enable the chip instead.
  EXPECT_EQ(AutoDetectPort(), kNoPortFound);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Enable MXD5230", "Enable MXD5230"));
  EXPECT_EQ(dir.ReadFile("trace") + dir.ReadFile("trace8"), "");
}

TEST_F(BoardLinkTest, ChipGateLetsOnlyTheDisableCommandThrough) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  SetPortName("COM3");
  SetChipEnabledFlag(0);
  // "0300" is refused while the chip is off, and "03FF" passes; the trace then holds the passed
  // 03FF and, after re-enabling, 0300, while the refused one never appears.
  EXPECT_EQ(Exchange("0300"), "");
  EXPECT_NE(Exchange("03FF"), "");
  SetChipEnabledFlag(1);
  EXPECT_NE(Exchange("0300"), "");
  EXPECT_EQ(dir.ReadFile("trace"), "010900030403FF0000\n010900030403000000\n");
}

TEST_F(BoardLinkTest, AReplySplitByALongerGapThanTheIntervalIsReadAsItsFirstPiece) {
  testing::BoardProcess board(dir.Path(), 3, {"--split-gap", "150"});
  SetPortName("COM3");
  const std::string first = Exchange("FF");
  std::string rest;
  // The second ReadReply collects what the first read left behind after the 150 ms pause.
  ReadReply(rest);
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(rest.empty());
  EXPECT_THAT(first + rest, HasSubstr("MXD52"));
  EXPECT_THAT(first + rest, ::testing::EndsWith("\r\n"));
}

TEST_F(BoardLinkTest, AReplySplitByAShorterGapThanTheIntervalIsReadWhole) {
  // Together with the test above, this places the read's gap interval between 40 ms and 150 ms.
  testing::BoardProcess board(dir.Path(), 3, {"--split-gap", "40"});
  SetPortName("COM3");
  const std::string reply = Exchange("FF");
  EXPECT_THAT(reply, HasSubstr("MXD52"));
  EXPECT_THAT(reply, ::testing::EndsWith("\r\n"));
}

TEST_F(BoardLinkTest, QuickSetWaitsForALateAnswerButEndsThreeMillisecondsAfterIt) {
  testing::BoardProcess board(dir.Path(), 3, {"--delay", "300", "--split-gap", "50"});
  SetPortName("COM3");
  // OpenPort(true) selects the quick set; the 300 ms delay before the reply still falls inside its
  // wait for the first character.
  ASSERT_NE(OpenPort(true), nullptr);
  const std::string first = Exchange("FF");
  std::string rest;
  ReadReply(rest);
  EXPECT_FALSE(first.empty()) << "the first character may come up to 2105 ms late";
  EXPECT_THAT(first + rest, HasSubstr("MXD52"));
  EXPECT_FALSE(rest.empty()) << "a 50 ms gap, which the normal set would bridge, ends a quick read";
}

TEST_F(BoardLinkTest, PollModeReturnsAtOnceAndCollectsTheReplyInPieces) {
  testing::BoardProcess board(dir.Path(), 3, {"--baud-pacing", "--delay", "50"});
  SetPortName("COM3");
  ASSERT_NE(OpenPort(false), nullptr);
  // In poll mode PollReply returns with whatever has arrived and 0 when nothing has; baud pacing
  // and the 50 ms delay make sure some polls come back empty.
  portSetPollMode();
  ASSERT_EQ(SendCommand("FF", kFramedMode), 0);
  std::string reply;
  std::string piece;
  int emptyPolls = 0;
  // At most 2000 polls, ending at the reply's newline.
  for (int poll = 0; poll < 2000 && reply.find('\n') == std::string::npos; ++poll) {
    if (PollReply(piece, 64) == 0) ++emptyPolls;
    reply += piece;
  }
  EXPECT_GT(emptyPolls, 0);
  EXPECT_THAT(reply, HasSubstr("MXD52"));
  // Pieces read by polling are logged with "<.- " rather than "<-- ".
  EXPECT_THAT(FileLog(), Contains(StartsWith("<.- ")));
  EXPECT_THAT(FileLog(), ::testing::Not(Contains("*** Read TIMEOUT ***")));
}

TEST_F(BoardLinkTest, ClosingModeReopensThePortForTheNextExchange) {
  testing::BoardProcess board(dir.Path(), 3);
  SetPortName("COM3");
  // kFramedClosingMode closes the port after the send, so the log shows "COM3" again for the next
  // exchange's open; "0B" awaits no reply.
  EXPECT_EQ(SendCommand("0B", kFramedClosingMode), 0);
  EXPECT_THAT(Exchange("FF"), HasSubstr("MXD52"));
  EXPECT_THAT(FileLog(), ElementsAre("--> 01080003040B0000", "COM3", "--> 0108000304FF0000", "COM3",
                                     StartsWith("<-- "), ""));
}

TEST_F(BoardLinkTest, RegistersReadBackWhatWasWritten) {
  testing::BoardProcess board(dir.Path(), 3);
  SetPortName("COM3");
  // The value written by the second exchange comes back on the later reads, so the board keeps
  // register state between exchanges.
  EXPECT_THAT(Exchange("1201"), HasSubstr("[02]"));
  EXPECT_THAT(Exchange("10012108C3"), HasSubstr("[00]"));
  EXPECT_THAT(Exchange("1201"), HasSubstr("[21]"));
  EXPECT_THAT(Exchange("130207"), HasSubstr("[0E][C3]"));
}

TEST_F(BoardLinkTest, MalformedTextsAreAnsweredWithAnErrorReport) {
  testing::BoardProcess board(dir.Path(), 3);
  SetPortName("COM3");
  // Each text differs from the valid identify frame in one place: the length, a middle byte, the
  // trailer, the first byte, and a non-hexadecimal digit.
  for (const std::string text : {"0109000304FF0000", "0108000305FF0000", "0108000304FF0001",
                                 "0208000304FF0000", "0108000304FG0000"}) {
    std::string reply;
    // kUnframedMode sends each text as given, so the malformed frame reaches the board unchanged.
    ASSERT_EQ(SendCommand(text, kUnframedMode), 0);
    ReadReply(reply);
    EXPECT_THAT(reply, HasSubstr("[x")) << text;
  }
  EXPECT_THAT(Exchange("FF"), HasSubstr("MXD52")) << "the board goes on serving";
}

TEST_F(BoardLinkTest, DroppedRepliesTimeOutAndTheLinkRecovers) {
  testing::BoardProcess board(dir.Path(), 3, {"--drop-every", "2"});
  SetPortName("COM3");
  // With --drop-every 2 the second reply is lost; 8 is room enough for the six characters of
  // "[01]\r\n".
  EXPECT_EQ(Exchange("1200", 8), "[01]\r\n");
  EXPECT_EQ(Exchange("1200", 8), "");
  EXPECT_EQ(FileLog().back(), "*** Read TIMEOUT ***");
  EXPECT_EQ(Exchange("1200", 8), "[01]\r\n");
}

TEST_F(BoardLinkTest, ABoardThatGoesAwayIsReportedOnceAndFoundAgainWhenItIsBack) {
  auto board = std::make_unique<testing::BoardProcess>(
      dir.Path(), 3, std::vector<std::string>{"--exit-after", "1"});
  SetPortName("COM3");
  EXPECT_THAT(Exchange("FF"), HasSubstr("MXD52"));
  board->Wait();
  EXPECT_EQ(Exchange("FF"), "");
  const auto lost = FileLog();
  // The loss is logged exactly once, while the failed reopen gets its own line.
  EXPECT_EQ(std::count_if(lost.begin(), lost.end(),
                          [](const std::string& line) {
                            return line.starts_with("Lost the link on COM3 (");
                          }),
            1);
  EXPECT_THAT(lost, Contains("Failed to open port COM3"));

  board = std::make_unique<testing::BoardProcess>(dir.Path(), 3);
  // The port name stays COM3, so the new board is reached without another search.
  EXPECT_THAT(Exchange("FF"), HasSubstr("MXD52"));
}

}  // namespace
}  // namespace corvex
