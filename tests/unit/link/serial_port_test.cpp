/*
 * Tests SerialPort against a pseudo-terminal (FarEnd) that plays the board. It covers opening,
 * line settings, the lock against a second opener, reads shaped by timeout sets, the chunk
 * observer, the reply wait limit, retrying interrupted calls, and the failed state. Several tests
 * replace entries of the global detail::Posix() call table. PosixOverride saves the table and
 * restores it when its scope ends, so fakes never reach later tests even when an assertion returns
 * early. Fakes forward to detail::RealPosix() when they want the real behaviour.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "far_end.h"
#include "host_port.h"
#include "link/posix_calls.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using namespace std::chrono_literals;

using testing::FarEnd;

// Allocates `size` bytes, then shrinks the string to the count Read reports.
std::string ReadText(SerialPort& port, std::size_t size) {
  std::string text(size, '\0');
  text.resize(port.Read(text.data(), size));
  return text;
}

// Replaces entries of the system call table for one test.
class PosixOverride {
 public:
  // Copies the whole table on construction and writes it back on destruction. Copying is disabled
  // so the table is restored only once.
  PosixOverride() : saved_(detail::Posix()) {}
  PosixOverride(const PosixOverride&) = delete;
  PosixOverride& operator=(const PosixOverride&) = delete;
  ~PosixOverride() { detail::Posix() = saved_; }

 private:
  detail::PosixCalls saved_;
};

// Only the first read field is non-zero, so in these tests a begun read ends after 20 ms with no
// new character. The last two fields equal those of the normal set.
constexpr TimeoutSet kShortInterval{20, 0, 0, 20, 100};

TEST(SerialPortTest, OpensAnExistingTerminalAndExchangesText) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  ASSERT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.Write("0108000304FF0000"));
  EXPECT_EQ(far.Receive(), "0108000304FF0000");
  far.Send("[00]\r\n");
  port.SetTimeouts(kShortInterval);
  EXPECT_EQ(ReadText(port, 100), "[00]\r\n");
}

TEST(SerialPortTest, SetsTheLineTo115200Raw8N1) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  ASSERT_TRUE(port.IsOpen());
  // The settings are read back through a second descriptor on the same device, because the port
  // does not expose its own.
  const int fd = open(far.DevicePath().c_str(), O_RDWR | O_NOCTTY);
  termios settings{};
  ASSERT_GE(fd, 0);
  ASSERT_EQ(tcgetattr(fd, &settings), 0);
  close(fd);
  EXPECT_EQ(cfgetospeed(&settings), B115200);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0U);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0U);
}

TEST(SerialPortTest, ASecondOpenerIsRefusedAsBusyAndLeavesTheFirstOnesHoldAlone) {
  FarEnd far;
  SerialPort first = SerialPort::Open(far.DevicePath());
  ASSERT_TRUE(first.IsOpen());
  int error = 0;
  // The second open reports EBUSY through the out-parameter. After the first holder closes, a new
  // open succeeds.
  EXPECT_FALSE(SerialPort::Open(far.DevicePath(), &error).IsOpen());
  EXPECT_EQ(error, EBUSY);
  // The lock keeps others out, not the terminal's exclusive mode, which would outlive a holder
  // that was killed.
  EXPECT_FALSE(testing::TerminalIsExclusive(far.DevicePath()));
  first.Close();
  EXPECT_TRUE(SerialPort::Open(far.DevicePath()).IsOpen());
}

TEST(SerialPortTest, NeverCreatesOrTakesAPlainFile) {
  testing::TempDir dir;
  // A missing path is not created, and a regular file is refused with its content untouched.
  EXPECT_FALSE(SerialPort::Open((dir.Path() / "COM3").string()).IsOpen());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "COM3"));
  std::ofstream(dir.Path() / "COM4") << "data";
  EXPECT_FALSE(SerialPort::Open((dir.Path() / "COM4").string()).IsOpen());
  EXPECT_EQ(dir.ReadFile("COM4"), "data");
}

TEST(SerialPortTest, OpeningDiscardsWhatArrivedBefore) {
  FarEnd far;
  // Input that arrived before the open is flushed, so the read sees only what came after.
  far.Send("[stale]");
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kShortInterval);
  far.Send("[fresh]");
  EXPECT_EQ(ReadText(port, 100), "[fresh]");
}

TEST(SerialPortTest, ReadEndsWhenTheRequestedCountHasArrived) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kNormalTimeouts);
  far.Send("[12][34]");
  // A read of 4 returns as soon as 4 bytes are in, leaving the rest for the next read.
  EXPECT_EQ(ReadText(port, 4), "[12]");
  EXPECT_EQ(ReadText(port, 4), "[34]");
}

TEST(SerialPortTest, ReadWithNothingComingEndsAtTheTotalTimeOut) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kPollModeTimeouts);
  // With nothing arriving, the read returns empty at its total timeout, and that does not fail the
  // port.
  EXPECT_EQ(ReadText(port, 2100), "");
  EXPECT_FALSE(port.Failed());
}

TEST(SerialPortTest, PiecesCloserThanTheIntervalJoinAndALongerGapEndsTheRead) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  // A 60 ms silence interval: the 10 ms gap is joined into one read, the 200 ms gap ends the read,
  // and "[03]" is left for the next one.
  port.SetTimeouts({60, 0, 0, 20, 100});
  std::thread farSide([&far] {
    far.Send("[01]");
    std::this_thread::sleep_for(10ms);
    far.Send("[02]");
    std::this_thread::sleep_for(200ms);
    far.Send("[03]");
  });
  EXPECT_EQ(ReadText(port, 100), "[01][02]");
  farSide.join();
  EXPECT_EQ(ReadText(port, 100), "[03]");
}

TEST(SerialPortTest, TheChunkObserverSeesEachPieceOfAReadAndADrainAsItArrives) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts({100, 0, 0, 20, 100});
  std::vector<std::string> chunks;
  // The observer is called once for each piece as it arrives, and a Drain passes its data through
  // the observer too.
  port.SetChunkObserver([&chunks](std::string_view chunk) { chunks.emplace_back(chunk); });
  std::thread farSide([&far] {
    far.Send("[01]");
    std::this_thread::sleep_for(30ms);
    far.Send("[02]");
  });
  EXPECT_EQ(ReadText(port, 100), "[01][02]");
  farSide.join();
  EXPECT_EQ(chunks, (std::vector<std::string>{"[01]", "[02]"}));

  chunks.clear();
  far.Send("[late]");
  EXPECT_EQ(port.Drain(50), "[late]");
  EXPECT_EQ(chunks, std::vector<std::string>{"[late]"});
}

// The longest wait the port asked poll() for, with the real poll behind it.
int longestPollWait;
int RecordingPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  longestPollWait = std::max(longestPollWait, timeoutMs);
  return detail::RealPosix().poll(fds, count, timeoutMs);
}

TEST(SerialPortTest, ReplyWaitLimitEndsAReadThatGetsNothing) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  // The wait is 500 + 100 x 20 = 2500 ms.
  port.SetTimeouts(kNormalTimeouts);  // alone, a read of 100 would wait 2.5 s
  // While nothing has arrived, each poll waits at most 40 ms.
  port.SetReplyWaitLimit(40);
  PosixOverride restore;
  longestPollWait = -1;
  detail::Posix().poll = &RecordingPoll;
  EXPECT_EQ(ReadText(port, 100), "");
  EXPECT_GE(longestPollWait, 0);
  EXPECT_LE(longestPollWait, 40);
  EXPECT_FALSE(port.Failed());
}

TEST(SerialPortTest, ReplyWaitLimitLeavesABegunReplyToItsSilence) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts({1000, 0, 0, 20, 100});
  port.SetReplyWaitLimit(200);
  far.Send("[AB]");
  PosixOverride restore;
  longestPollWait = -1;
  detail::Posix().poll = &RecordingPoll;
  EXPECT_EQ(ReadText(port, 100), "[AB]");
  // After the first character, the 1000 ms silence interval decides the wait, not the 200 ms
  // limit.
  EXPECT_GT(longestPollWait, 200) << "after the first character the silence interval decides";
}

TEST(SerialPortTest, InterruptedCallsAreRepeated) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kShortInterval);
  far.Send("[AB]");
  PosixOverride restore;
  // Static, because the capture-free lambdas must convert to function pointers. Poll and read
  // share the counter: the first two polls fail with EINTR, then the first read fails too, yet the
  // text still comes through.
  static int interruptions;
  interruptions = 0;
  detail::Posix().poll = [](pollfd* fds, nfds_t count, int timeoutMs) {
    if (interruptions++ < 2) {
      errno = EINTR;
      return -1;
    }
    return detail::RealPosix().poll(fds, count, timeoutMs);
  };
  detail::Posix().read = [](int fd, void* buffer, size_t count) -> ssize_t {
    if (interruptions++ < 4) {
      errno = EINTR;
      return -1;
    }
    return detail::RealPosix().read(fd, buffer, count);
  };
  EXPECT_EQ(ReadText(port, 100), "[AB]");
  EXPECT_GE(interruptions, 4);
}

TEST(SerialPortTest, AReadErrorFailsThePortUntilItIsReopened) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kShortInterval);
  far.Send("[AB]");
  {
    PosixOverride restore;
    // EIO puts the port into its failed state. It then reads nothing and refuses writes until it
    // is closed and opened again.
    detail::Posix().read = [](int, void*, size_t) -> ssize_t {
      errno = EIO;
      return -1;
    };
    EXPECT_EQ(ReadText(port, 100), "");
  }
  EXPECT_TRUE(port.Failed());
  EXPECT_EQ(ReadText(port, 100), "") << "a failed port reads nothing, even with data waiting";
  EXPECT_FALSE(port.Write("00"));

  port.Close();
  port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts(kShortInterval);
  far.Send("[CD]");
  EXPECT_EQ(ReadText(port, 100), "[CD]");
}

TEST(SerialPortTest, AWriteThatStaysShortFailsAtTheWriteTimeOut) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  port.SetTimeouts({0, 0, 1, 1, 5});
  PosixOverride restore;
  static int writes;
  writes = 0;
  // The first write takes one byte, then every write reports EAGAIN. The fake poll sleeps its
  // whole timeout and reports nothing ready, so the write runs out of time.
  detail::Posix().write = [](int, const void*, size_t) -> ssize_t {
    if (writes++ == 0) return 1;
    errno = EAGAIN;
    return -1;
  };
  detail::Posix().poll = [](pollfd*, nfds_t, int timeoutMs) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return 0;
  };
  EXPECT_FALSE(port.Write("0108000304FF0000"));
  EXPECT_FALSE(port.Failed()) << "a slow line is not a broken one";
}

TEST(SerialPortTest, AWriteErrorFailsThePort) {
  FarEnd far;
  SerialPort port = SerialPort::Open(far.DevicePath());
  PosixOverride restore;
  // A hard write error, unlike a short write, fails the port.
  detail::Posix().write = [](int, const void*, size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  EXPECT_FALSE(port.Write("00F"));
  EXPECT_TRUE(port.Failed());
}

TEST(SerialPortTest, AHungUpLineFailsThePort) {
  auto far = std::make_unique<FarEnd>();
  SerialPort port = SerialPort::Open(far->DevicePath());
  port.SetTimeouts(kShortInterval);
  // Destroying the far end hangs up the terminal, so the read gets nothing and the port fails.
  far.reset();
  EXPECT_EQ(ReadText(port, 100), "");
  EXPECT_TRUE(port.Failed());
}

}  // namespace
}  // namespace corvex
