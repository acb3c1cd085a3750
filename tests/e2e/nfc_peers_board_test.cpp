// Two boards of one corvex-board process linked as NFC peers over their own ports: a target
// host written with plain POSIX calls, and an initiator host that is either the same or the
// core's own requests and file transfer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "core_reset.h"
#include "host_port.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using testing::HostPort;

const std::string kCid = "0123456789ABCDEF0123";

// What SetNfcProtocol sends for a passive target or initiator at 106 kbit/s.
void SetUpNfc(HostPort& host, const std::string& mode, const std::string& setUp) {
  host.Write("00F");
  EXPECT_EQ(host.ReadLine(), "[00]\r\n");
  EXPECT_EQ(host.Exchange(BuildFrame("10002101" + mode)), "[00]\r\n");
  EXPECT_EQ(host.Exchange(BuildFrame(setUp)), "[00]\r\n");
}

void SetUpTarget(HostPort& host) { SetUpNfc(host, "21", "D40DD40C" + kCid); }

class NfcPeersBoardTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
};

TEST_F(NfcPeersBoardTest, OneProcessLinksItsTwoBoards) {
  testing::BoardProcess board(dir_.Path(), 3, {"--com", "4"});
  HostPort initiator(dir_.Path() / "COM3");
  HostPort target(dir_.Path() / "COM4");
  ASSERT_TRUE(initiator.IsOpen());
  ASSERT_TRUE(target.IsOpen());
  SetUpNfc(initiator, "31", "D403D4F0");
  EXPECT_EQ(initiator.Exchange(BuildFrame("A001")), "[]\r\n") << "no target yet";
  SetUpTarget(target);

  EXPECT_EQ(initiator.Exchange(BuildFrame("A001")), "[080123456F]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("A2080123456F")), "[20]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("D411D400" + kCid + "01080804")), "[00]\r\n");
  EXPECT_EQ(target.ReadLine(), "[s1]\r\n");
  initiator.Write(BuildFrame("D408D4160200044142"));
  EXPECT_EQ(target.ReadLine(), "[0200044142]\r\n");
  target.Write(BuildFrame("D410"));
  EXPECT_EQ(initiator.ReadLine(), "[00]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("D404D40801")), "[00]\r\n");
  EXPECT_EQ(target.ReadLine(), "[s0]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("D404D40A01")), "[00]\r\n");
  EXPECT_EQ(target.ReadLine(), "[s0]\r\n");
  EXPECT_EQ(target.ReadLine(200), "") << "nothing more for the target's host";
}

// The target's host: accepts every packet at once and keeps what it was sent, until stopped.
class AcceptingTarget {
 public:
  explicit AcceptingTarget(const std::filesystem::path& link) : host_(link) {
    SetUpTarget(host_);
    thread_ = std::thread([this] { Serve(); });
  }
  AcceptingTarget(const AcceptingTarget&) = delete;
  AcceptingTarget& operator=(const AcceptingTarget&) = delete;
  ~AcceptingTarget() { Stop(); }

  // The items its host read, brackets and line ends off.
  std::vector<std::string> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return items_;
  }

 private:
  // Once stopped, it reads on until its board has been quiet for a while: what the last request
  // brought the target may still be on its way.
  void Serve() {
    for (;;) {
      const bool stopping = stop_;
      const std::string line = host_.ReadLine(stopping ? kQuietMs : kPollMs);
      if (line.empty() && stopping) return;
      if (line.size() < 4 || line.front() != '[') continue;
      std::string item = line.substr(1, line.size() - 4);
      // A link status is two characters; anything longer is a packet to answer.
      if (item.size() > 2) host_.Write(BuildFrame("D410"));
      items_.push_back(std::move(item));
    }
  }

  static constexpr int kPollMs = 20;
  static constexpr int kQuietMs = 300;

  HostPort host_;
  std::atomic<bool> stop_ = false;
  std::vector<std::string> items_;
  std::thread thread_;
};

// Tests whose host side is the core's own code.
class NfcCoreHostTest : public NfcPeersBoardTest {
 protected:
  NfcCoreHostTest() {
    ResetCore();
    SetPortDirectory(dir_.Path().string());
  }
  ~NfcCoreHostTest() override { ResetCore(); }

  testing::RecordingShell shell_;
};

using NfcReceiverBoardTest = NfcCoreHostTest;

struct TransferCase {
  std::vector<std::string> boardOptions;
  std::string status;
};

void PrintTo(const TransferCase& c, std::ostream* os) {
  for (const auto& option : c.boardOptions) *os << option << ' ';
}

class NfcTransferBoardTest : public NfcCoreHostTest,
                             public ::testing::WithParamInterface<TransferCase> {};

// The initiator is the core's own: Set Protocol, SDD, Select and Attribute as Connect runs them,
// then a file of 100 bytes in three packets, each waited for at most 100 ms.
TEST_P(NfcTransferBoardTest, TheCoresInitiatorSendsAFileToTheTargetsHost) {
  std::vector<std::string> options = GetParam().boardOptions;
  testing::BoardProcess board(dir_.Path(), 3, options);
  AcceptingTarget target(dir_.Path() / "COM4");
  SetPortName("COM3");

  ASSERT_EQ(SetNfcProtocol(), 0);
  std::string reply;
  ASSERT_EQ(NfcExchange(nfc::kSdd, reply), 0);
  ASSERT_EQ(ParseNfcUidReply(nfc::kSdd, reply), 0) << reply;
  NfcParams().uid = NfcUidTable().front().display;
  ASSERT_EQ(NfcExchange(nfc::kSelect, reply), 0);
  ASSERT_EQ(ParseNfcUidReply(nfc::kSelect, reply), 0) << reply;
  EXPECT_EQ(NfcSelectionAnswer(), "20");
  ASSERT_EQ(NfcExchange(nfc::kAttribute, reply), 0) << reply;

  const std::string contents(100, 'x');
  std::ofstream(dir_.Path() / "a.bin", std::ios::binary) << contents;
  NfcTransferView view;
  std::string status;
  EXPECT_EQ(SendNfcFile((dir_.Path() / "a.bin").string(), view, status), 0);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(NfcExchange(nfc::kDeselect, reply), 0);
  EXPECT_EQ(NfcExchange(nfc::kRelease, reply), 0);

  EXPECT_THAT(target.Stop(), ElementsAre("s1", "00C022" + BytesToHex("<<FILE>>a.bin;100"),
                                         "00C094" + BytesToHex(contents.substr(0, 74)),
                                         "004034" + BytesToHex(contents.substr(74)), "s0", "s0"));
}

INSTANTIATE_TEST_SUITE_P(
    Boards, NfcTransferBoardTest,
    ::testing::Values(TransferCase{{"--com", "4", "--baud-pacing"}, "[DONE]"},
                      // On either board, the second acknowledgement is lost.
                      TransferCase{{"--com", "4", "--drop-ack-every", "2"}, "[LOST-1/3]"},
                      TransferCase{{"--drop-ack-every", "2", "--com", "4"}, "[LOST-1/3]"},
                      TransferCase{{"--com", "4", "--late-ack-every", "3"}, "[LOST-1/3]"}));

// The target's board as the core's receiver reads it: what has come, at once.
class PortReceiverLink final : public NfcReceiverLink {
 public:
  explicit PortReceiverLink(HostPort& port) : port_(port) {}

  int Read(std::string& piece, std::size_t size) override {
    piece = port_.Read(size, 1);
    return static_cast<int>(piece.size());
  }
  void Send(std::string_view payload) override { port_.Write(BuildFrame(payload)); }

 private:
  HostPort& port_;
};

// The target is the core's own receiver, ticked as its page's timer ticks it; the initiator's
// host sends a file of 100 bytes packet by packet and waits for each acknowledgement.
TEST_F(NfcReceiverBoardTest, TheCoresReceiverTakesAFileFromTheInitiatorsHost) {
  testing::BoardProcess board(dir_.Path(), 3, {"--com", "4"});
  HostPort initiator(dir_.Path() / "COM3");
  HostPort target(dir_.Path() / "COM4");
  SetUpTarget(target);
  SetUpNfc(initiator, "31", "D403D4F0");
  EXPECT_EQ(initiator.Exchange(BuildFrame("A001")), "[080123456F]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("A2080123456F")), "[20]\r\n");
  EXPECT_EQ(initiator.Exchange(BuildFrame("D411D400" + kCid + "01080804")), "[00]\r\n");

  std::filesystem::create_directory(dir_.Path() / "in");
  NfcTransferView view;
  PortReceiverLink link(target);
  NfcReceiver receiver(view, link, dir_.Path() / "in");
  // The receiver's ticks until the initiator's host reads its acknowledgement.
  const auto acknowledged = [&] {
    for (int tick = 0; tick < 10; ++tick) {
      receiver.Tick();
      if (initiator.ReadLine(20) == "[00]\r\n") return true;
    }
    return false;
  };

  const std::string contents(100, 'x');
  const std::string header = BytesToHex("<<FILE>>a.bin;100");
  initiator.Write(BuildFrame(nfc::DataExchangePayload(0, 0xC000 + header.size(), header)));
  EXPECT_TRUE(acknowledged());
  EXPECT_EQ(NfcConnectedFlag(), 1) << "[s1] read with the first packet";
  const std::string full = BytesToHex(contents.substr(0, 74));
  initiator.Write(BuildFrame(nfc::DataExchangePayload(1, 0xC000 + full.size(), full)));
  EXPECT_TRUE(acknowledged());
  const std::string last = BytesToHex(contents.substr(74));
  initiator.Write(BuildFrame(nfc::DataExchangePayload(2, 0x4000 + last.size(), last)));
  EXPECT_TRUE(acknowledged());
  EXPECT_FALSE(receiver.FileOpen());

  std::ifstream received(dir_.Path() / "in" / "a.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(received), {}), contents);
}

}  // namespace
}  // namespace corvex
