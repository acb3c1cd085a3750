/*
 * Drives the serial link end to end against a pseudo-terminal whose far end the test reads and
 * writes. The tests cover refusals before sending, framing and log lines, masking of secret
 * characters, timeout modes, and recovery when the board's device disappears. Each test points the
 * port directory at a temporary folder and links COM5 to the far end there. Port names are then
 * resolved through that folder, and failures are described with the link and its target. Some
 * tests swap entries of the Posix call table to force write, poll or open failures, and restore
 * the saved table before checking.
 */
#include "link/link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "far_end.h"
#include "link/port_names.h"
#include "link/posix_calls.h"
#include "log/log.h"
#include "log_lines.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The link talks to a pseudo-terminal named COM5 whose far end the test plays.
class LinkTest : public ::testing::Test {
 protected:
  // Resets link and log state first, so an open port or log lines from an earlier test can't carry
  // over.
  LinkTest() {
    ResetLink();
    ResetLog();
    SetPortDirectory(dir.Path().string());
    std::filesystem::create_symlink(far.DevicePath(), dir.Path() / "COM5");
  }
  // The port directory is cleared as well, so later tests don't resolve names into a folder that
  // is being deleted.
  ~LinkTest() override {
    ResetLink();
    ResetLog();
    SetPortDirectory("");
  }

  static void UsePort(const std::string& name) { detail::StorePortName(name); }
  // Reads the log file inside the temporary folder and splits it into message texts.
  [[nodiscard]] std::vector<std::string> FileLog() const {
    return testing::LogTexts(dir.ReadFile("rfid-reader.log"));
  }
  [[nodiscard]] std::vector<std::string> PaneLog() const {
    return testing::LogTexts(LogPaneText());
  }

  testing::TempDir dir;
  testing::RecordingShell shell;
  testing::FarEnd far;
};

// A SendCommand refused before anything is written. message is both the box text and the last file
// log line.
struct RefusalCase {
  const char* name;
  int chipEnabled;
  std::string portName;
  std::string payload;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class SendRefusalTest : public LinkTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal returns 1, shows one box captioned "corvex", and must leave the far end with nothing
// to read.
TEST_P(SendRefusalTest, IsShownLoggedAndSendsNothing) {
  const RefusalCase& c = GetParam();
  SetChipEnabledFlag(c.chipEnabled);
  UsePort(c.portName);
  EXPECT_EQ(SendCommand(c.payload, kFramedMode), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(c.message));
  EXPECT_EQ(shell.boxes.front().caption, "corvex");
  EXPECT_EQ(FileLog().back(), c.message);
  EXPECT_EQ(far.Receive(50), "");
}

// The overflow message quotes at most 2100 payload characters, so the 2200-character payload is
// cut to its first 2100. An empty name and a two-character name both count as no port selected.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SendRefusalTest,
    ::testing::Values(RefusalCase{"ChipDisabled", 0, "COM5", "0300", "Enable MXD5230"},
                      RefusalCase{"Overflow", 1, "COM5", std::string(2100, 'A'),
                                  "Output buffer overflow at " + std::string(2100, 'A')},
                      RefusalCase{"OverflowShowsTheFirst2100Characters", 1, "COM5",
                                  std::string(2200, 'B'),
                                  "Output buffer overflow at " + std::string(2100, 'B')},
                      RefusalCase{"NoPortName", 1, "", "FF", "Select serial port"},
                      RefusalCase{"ShortPortName", 1, "CO", "FF", "Select serial port"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// This command still goes out with the chip flag off, unlike "0300" above. Its frame counts 18
// characters as 9 bytes, written 0900.
TEST_F(LinkTest, ChipDisableIsSentWhileTheChipIsDisabled) {
  SetChipEnabledFlag(0);
  UsePort("COM5");
  EXPECT_EQ(SendCommand("03FF", kFramedMode), 0);
  EXPECT_EQ(far.Receive(), "010900030403FF0000");
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// The largest payload makes a 2113-character frame, counted as 0x0420 bytes, and it is sent whole.
TEST_F(LinkTest, LargestPayloadIsFramedAndSent) {
  UsePort("COM5");
  const std::string payload(kMaxPayloadLength, 'C');
  EXPECT_EQ(SendCommand(payload, kFramedMode), 0);
  EXPECT_EQ(far.Receive(), "0120040304" + payload + "0000");
}

// ReadReply returns the number of characters read, 13 here, line end included.
TEST_F(LinkTest, ExchangeLogsPortNameFrameAndReply) {
  UsePort("COM5");
  ASSERT_EQ(SendCommand("FF", kFramedMode), 0);
  EXPECT_EQ(far.Receive(), "0108000304FF0000");
  far.Send("MXD5230 EVM\r\n");
  std::string reply;
  EXPECT_EQ(ReadReply(reply, 100), 13);
  EXPECT_EQ(reply, "MXD5230 EVM\r\n");
  // The frame is logged before the port is opened; the reply is logged as it came, line end
  // included.
  const auto expected = ElementsAre("--> 0108000304FF0000", "COM5", "<-- MXD5230 EVM", "");
  EXPECT_THAT(FileLog(), expected);
  EXPECT_THAT(PaneLog(), expected);
}

// Hiding frames keeps the frame and the timeout out of the pane, but the port name still reaches
// it.
TEST_F(LinkTest, HiddenFramesReachOnlyTheFile) {
  UsePort("COM5");
  portHideFrames();
  ASSERT_EQ(SendCommand("FE", kFramedMode), 0);
  std::string reply;
  EXPECT_EQ(ReadReply(reply, 1), 0);
  EXPECT_THAT(FileLog(), ElementsAre("--> 0108000304FE0000", "COM5", "*** Read TIMEOUT ***"));
  EXPECT_THAT(PaneLog(), ElementsAre("COM5"));
  portShowFrames();
  // Showing frames again sets the flag back to 1.
  EXPECT_EQ(ShowFramesFlag(), 1);
}

// Unframed text is neither wrapped nor padded, yet is logged with the same arrow as a frame.
TEST_F(LinkTest, UnframedModeSendsTheTextAsItIs) {
  UsePort("COM5");
  EXPECT_EQ(SendCommand("00F", kUnframedMode), 0);
  EXPECT_EQ(far.Receive(), "00F");
  EXPECT_EQ(FileLog().front(), "--> 00F");
}

// The next read opens the port again, which logs the name a second time before the timeout.
TEST_F(LinkTest, ClosingModeClosesAfterTheWriteAndTheNextReadReopens) {
  UsePort("COM5");
  EXPECT_EQ(SendCommand("0B", kFramedClosingMode), 0);
  EXPECT_EQ(far.Receive(), "01080003040B0000");
  // Closed: another program could take the port now.
  EXPECT_TRUE(SerialPort::Open(far.DevicePath()).IsOpen());
  std::string reply;
  EXPECT_EQ(ReadReply(reply, 1), 0);
  EXPECT_THAT(FileLog(),
              ElementsAre("--> 01080003040B0000", "COM5", "COM5", "*** Read TIMEOUT ***"));
}

// SecretSpan{4, 6} covers payload characters 4 to 9, "123456". In the frame they follow the
// 10-character header, and the log shows them as six asterisks.
TEST_F(LinkTest, SecretCharactersAreLoggedAsAsterisksButSentAsTheyAre) {
  UsePort("COM5");
  EXPECT_EQ(SendCommand("18A3123456", kFramedMode, 0, SecretSpan{4, 6}), 0);
  EXPECT_EQ(far.Receive(), "010C00030418A31234560000");
  EXPECT_EQ(FileLog().front(), "--> 010C00030418A3******0000");
  EXPECT_EQ(PaneLog().front(), "--> 010C00030418A3******0000");
}

// What a read that waits awaits the reply to, as the log shows it; a refused command is none.
TEST_F(LinkTest, TheLastFrameSentIsKeptAsTheLogShowsIt) {
  UsePort("COM5");
  EXPECT_EQ(LastSentFrame(), "");
  EXPECT_EQ(SendCommand("18A3123456", kFramedMode, 0, SecretSpan{4, 6}), 0);
  EXPECT_EQ(LastSentFrame(), "010C00030418A3******0000");
  SetChipEnabledFlag(0);
  EXPECT_EQ(SendCommand("1201", kFramedMode), 1);
  EXPECT_EQ(LastSentFrame(), "010C00030418A3******0000");
}

// 2094 + 6 = 2100 characters is over the limit, so nothing is sent. The quoted payload in the
// message is masked as well, and the log file never holds the digits.
TEST_F(LinkTest, AnOverflowingPayloadKeepsItsSecretOutOfTheMessage) {
  UsePort("COM5");
  const std::string head(2094, 'A');
  EXPECT_EQ(SendCommand(head + "123456", kFramedMode, 0, SecretSpan{2094, 6}), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Output buffer overflow at " + head + "******"));
  EXPECT_EQ(dir.ReadFile("rfid-reader.log").find("123456"), std::string::npos);
  EXPECT_EQ(far.Receive(100), "");
}

// A timed-out read empties the caller's string rather than leaving old text in it.
TEST_F(LinkTest, ReadWithoutAnswerTimesOutEmpty) {
  UsePort("COM5");
  std::string reply = "stale";
  EXPECT_EQ(ReadReply(reply, 2), 0);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(FileLog().back(), "*** Read TIMEOUT ***");
}

// Each call reports the missing name on its own and nothing is latched. PollReply signals it with
// -1, while ReadReply returns 0.
TEST_F(LinkTest, WithoutAPortNameEveryCallReportsAndTheNextTriesAgain) {
  EXPECT_EQ(SendCommand("F0FF", kFramedMode), 1);
  std::string reply = "stale";
  EXPECT_EQ(ReadReply(reply), 0);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(PollReply(reply), -1);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Select serial port", "Select serial port", "Select serial port"));
  UsePort("COM5");
  EXPECT_EQ(SendCommand("F0FF", kFramedMode), 0);
}

// A poll with nothing waiting returns 0 and logs nothing but the port name. The port it opened
// stays open with quick timeouts, and the later reply is marked "<.-".
TEST_F(LinkTest, PollReplyOpensQuickAndLogsOnlyWhatCame) {
  UsePort("COM5");
  std::string reply;
  EXPECT_EQ(PollReply(reply, 10), 0);
  ASSERT_NE(OpenPort(false), nullptr);
  EXPECT_EQ(OpenPort(false)->Timeouts(), kQuickTimeouts);
  far.Send("[AA]");
  EXPECT_EQ(PollReply(reply, 10), 4);
  EXPECT_THAT(FileLog(), ElementsAre("COM5", "<.- [AA]"));
}

// Timeout modes change only a port that is already open. Only portSetReadMode writes a log line,
// and a reopened port starts from normal timeouts again. Wait mode with 3 seconds gives 3000 in
// the third field.
TEST_F(LinkTest, TimeOutModesApplyToTheOpenPortUntilItReopens) {
  UsePort("COM5");
  portSetPollMode();  // no port yet: nothing to apply
  BoardLink* port = OpenPort(false);
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->Timeouts(), kNormalTimeouts);
  portSetReadMode();
  EXPECT_EQ(port->Timeouts(), kReadModeTimeouts);
  portSetPollMode();
  EXPECT_EQ(port->Timeouts(), kPollModeTimeouts);
  portSetWaitMode(3);
  EXPECT_EQ(port->Timeouts(), (TimeoutSet{0, 0, 3000, 20, 100}));
  ClosePort();
  EXPECT_EQ(OpenPort(false)->Timeouts(), kNormalTimeouts);
  EXPECT_THAT(FileLog(), ElementsAre("COM5", "portSetReadMode", "COM5"));
}

// Scan mode neither opens the port nor changes the poll timeouts, and it writes nothing to the
// log.
TEST_F(LinkTest, ScanModeLeavesTheTimeOutsAndTheLogAsTheyAre) {
  UsePort("COM5");
  portSetScanMode();  // no port yet: nothing is opened
  EXPECT_THAT(FileLog(), IsEmpty());
  BoardLink* port = OpenPort(false);
  ASSERT_NE(port, nullptr);
  portSetPollMode();
  portSetScanMode();
  EXPECT_EQ(port->Timeouts(), kPollModeTimeouts);
  EXPECT_THAT(FileLog(), ElementsAre("COM5"));
}

// The first write to the stale device fails. The link logs the loss, with the name, the link and
// its old target, and opens COM6 again; the frame then goes to the new device. Because no box is
// shown, the caller sees a normal exchange.
TEST_F(LinkTest, ABoardBackOnItsPortGetsTheFrameThatFoundTheLinkLost) {
  auto lost = std::make_unique<testing::FarEnd>();
  const std::string lostDevice = lost->DevicePath();
  const auto com6 = dir.Path() / "COM6";
  std::filesystem::create_symlink(lostDevice, com6);
  UsePort("COM6");
  ASSERT_NE(OpenPort(false), nullptr);
  // The board comes back on another device while the port is idle.
  testing::FarEnd back;
  lost.reset();
  std::filesystem::remove(com6);
  std::filesystem::create_symlink(back.DevicePath(), com6);

  std::string reply;
  EXPECT_EQ(SendCommand("FF", kFramedMode), 0);
  EXPECT_EQ(back.Receive(), "0108000304FF0000");
  back.Send("[00]");
  EXPECT_EQ(ReadReply(reply, 100), 4);
  EXPECT_THAT(FileLog(),
              ElementsAre("COM6", "--> 0108000304FF0000", "*** Write to port failed ***",
                          "Lost the link on COM6 (" + com6.string() + " -> " + lostDevice +
                              "): Input/output error; the next exchange opens the port again",
                          "COM6", "--> 0108000304FF0000", "<-- [00]"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// How the write of a frame fails: `wrote` characters go out on the first call, then every call
// ends with `error`.
struct WriteFailureCase {
  const char* name;
  ssize_t wrote;
  int error;
  int frameLines;  // the frame logged once, or again for the port opened anew
};

void PrintTo(const WriteFailureCase& c, std::ostream* out) { *out << c.name; }

// The failure and call count are static so the capture-free lambdas below can reach them.
class WriteFailureTest : public LinkTest, public ::testing::WithParamInterface<WriteFailureCase> {
 protected:
  static inline WriteFailureCase failure{};
  static inline int calls = 0;
};

TEST_P(WriteFailureTest, AFrameThatDidNotGoOutWholeIsNeitherWaitedForNorSentAgain) {
  failure = GetParam();
  calls = 0;
  UsePort("COM5");
  ASSERT_NE(OpenPort(false), nullptr);
  portSetPollMode();  // a write gives up after 20 ms per character plus 100 ms
  // The table is saved so the real calls can be restored before the results are checked.
  const detail::PosixCalls saved = detail::Posix();
  // The first call sends up to `wrote` characters through the real write; every later call fails
  // with `error`.
  detail::Posix().write = [](int fd, const void* buffer, size_t count) -> ssize_t {
    if (calls++ == 0 && failure.wrote > 0) {
      return detail::RealPosix().write(fd, buffer, std::min<size_t>(count, failure.wrote));
    }
    errno = failure.error;
    return -1;
  };
  // The line never takes more: a wait to write times out.
  detail::Posix().poll = [](pollfd* fds, nfds_t count, int timeoutMs) {
    // Waits for reading go to the real poll, so only writing is blocked.
    if ((fds->events & POLLOUT) == 0) return detail::RealPosix().poll(fds, count, timeoutMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeoutMs, 0)));
    return 0;
  };
  SetReplyWaitLimit(2000);
  std::string reply;
  EXPECT_EQ(ExchangeCommand("FF", reply), 1);
  detail::Posix() = saved;

  // Only the characters that went out on the first call reach the far end.
  EXPECT_EQ(far.Receive(50), std::string("0108000304FF0000").substr(0, GetParam().wrote));
  const std::vector<std::string> log = FileLog();
  // A frame is written again only on the freshly opened port, and only when the loss came before
  // any character went out.
  EXPECT_EQ(std::ranges::count(log, "--> 0108000304FF0000"), GetParam().frameLines);
  EXPECT_THAT(log, ::testing::Contains("*** Write to port failed ***"));
  // No read timeout is logged, so the exchange didn't wait for a reply to a frame that never
  // arrived whole.
  EXPECT_THAT(log, ::testing::Not(::testing::Contains("*** Read TIMEOUT ***")));
  EXPECT_EQ(reply, "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WriteFailureTest,
    ::testing::Values(
        // The link was lost after part of the frame went out: its start may have done something.
        WriteFailureCase{"LostMidFrame", 4, EIO, 1},
        // Nothing went out, but the line is only slow: opening it again would change nothing.
        WriteFailureCase{"SlowLine", 0, EAGAIN, 1},
        // Lost before anything went out, and the port opened anew fails the same way.
        WriteFailureCase{"LostOnBothPorts", 0, EIO, 2}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return info.param.name; });

// COM6 leads to ttyUSB0, which leads to the far end. Removing ttyUSB0 after the hang-up leaves the
// next open with nothing to find.
TEST_F(LinkTest, AHangUpDuringAReadIsReportedInsteadOfATimeOutAndTheDeviceLookedForAgain) {
  auto lost = std::make_unique<testing::FarEnd>();
  // The board's device goes with it. Tests running beside this one may get the freed terminal's
  // number at once, so COM6 leads there through a link that goes too.
  const std::string device = (dir.Path() / "ttyUSB0").string();
  std::filesystem::create_symlink(lost->DevicePath(), device);
  std::filesystem::create_symlink(device, dir.Path() / "COM6");
  UsePort("COM6");
  ASSERT_EQ(SendCommand("FF", kFramedMode), 0);
  lost.reset();
  std::filesystem::remove(device);
  std::string reply;
  // The read returns 0 like a timeout, but the log names the hang-up instead. No box is shown.
  EXPECT_EQ(ReadReply(reply, 100), 0);
  const std::string described = "COM6 (" + (dir.Path() / "COM6").string() + " -> " + device + ")";
  EXPECT_THAT(FileLog(), ElementsAre("--> 0108000304FF0000", "COM6",
                                     "Lost the link on " + described +
                                         ": hang-up; the next exchange opens the port again"));
  EXPECT_THAT(shell.boxes, IsEmpty());

  // The reopen that the loss announced now fails: a box appears, and the log gives the described
  // path as missing.
  EXPECT_EQ(SendCommand("FF", kFramedMode), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Failed to open port COM6"));
  EXPECT_EQ(FileLog().back(), described + ": missing");
}

// Each refused open shows the same box and logs it. The reason follows on its own line in both the
// file and the pane: missing, busy, or permission denied.
TEST_F(LinkTest, APortThatDoesNotOpenIsShownAndItsReasonFollowsInTheLog) {
  // Holds COM5 as another program would.
  SerialPort holder = SerialPort::Open(far.DevicePath());
  ASSERT_TRUE(holder.IsOpen());
  const std::string com5 =
      "COM5 (" + (dir.Path() / "COM5").string() + " -> " + far.DevicePath() + ")";
  // A full path is used as it stands, so its description has no link arrow.
  const std::pair<std::string, std::string> cases[] = {
      {"COM9", "COM9 (" + (dir.Path() / "COM9").string() + "): missing"},
      {"COM5", com5 + ": busy: held by another program"},
      {(dir.Path() / "gone").string(), (dir.Path() / "gone").string() + ": missing"},
  };
  for (const auto& [name, reason] : cases) {
    shell.boxes.clear();
    UsePort(name);
    EXPECT_EQ(SendCommand("FF", kFramedMode), 1);
    EXPECT_THAT(shell.BoxTexts(), ElementsAre("Failed to open port " + name));
    const auto log = FileLog();
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(log[log.size() - 2], "Failed to open port " + name);
    EXPECT_EQ(log.back(), reason);
    EXPECT_EQ(PaneLog().back(), reason);
  }

  holder.Close();
  const detail::PosixCalls saved = detail::Posix();
  // Every open fails with EACCES, so the reason is permission denied. Only the start of that line
  // is checked, since more text follows it.
  detail::Posix().open = [](const char*, int) {
    errno = EACCES;
    return -1;
  };
  UsePort("COM5");
  EXPECT_EQ(SendCommand("FF", kFramedMode), 1);
  detail::Posix() = saved;
  EXPECT_THAT(FileLog().back(), ::testing::StartsWith(com5 + ": permission denied; "));
}

}  // namespace
}  // namespace corvex
