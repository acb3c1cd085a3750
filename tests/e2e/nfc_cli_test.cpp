// corvex-cli nfc-send and nfc-target as a user runs them, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "host_port.h"
#include "interactive_process.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "protocols/nfc/requests.h"
#include "run_process.h"
#include "temp_dir.h"
#include "text/sha256.h"

namespace corvex {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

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
  EXPECT_EQ(result.out, "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824  " +
                            Path("a.bin") + "\n");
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

// Two boards of one corvex-board process in one field: corvex-cli nfc-send on COM3 as initiator,
// corvex-cli nfc-target on COM4 receiving into "in".
class NfcPeersCliTest : public NfcCliTest {
 protected:
  // Starts the boards, with `options` for the target's board, and the target.
  void StartPeers(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"--com", "4", "--trace", Path("com4.trace")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    board_.emplace(dir.Path(), 3, arguments);
    target_.emplace(
        CORVEX_CLI_EXECUTABLE,
        std::vector<std::string>{"--port-dir", dir.Path().string(), "--port", "COM4", "--log",
                                 Path("target.log"), "nfc-target", "--save-in", Path("in")});
    // The target is ready once its board has been told its identifier.
    for (int i = 0; i < 500 && dir.ReadFile("com4.trace").find("D40DD40C") == std::string::npos;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_THAT(dir.ReadFile("com4.trace"), HasSubstr("D40DD40C"));
  }

  testing::ProcessResult Send(const std::string& path) const {
    return Cli({"--port", "COM3", "--log", Path("sender.log"), "nfc-send", path});
  }

  // The target's line for a file: name, received, announced, SHA-256.
  static std::string FileLine(const std::string& name, std::size_t received, std::size_t announced,
                              const std::string& digest) {
    return "file\t" + name + '\t' + std::to_string(received) + '\t' + std::to_string(announced) +
           '\t' + digest;
  }

  testing::ProcessResult StopTarget() {
    target_->Signal(SIGTERM);
    return target_->Finish();
  }

  std::optional<testing::BoardProcess> board_;
  std::optional<testing::InteractiveProcess> target_;
};

TEST_F(NfcPeersCliTest, FilesOfEveryPacketBoundaryArriveWhole) {
  StartPeers();
  // Empty; one byte; one short of a packet, a packet, one over; two packets exactly.
  for (const std::size_t size : {0, 1, 73, 74, 75, 148}) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    const std::string path = dir.WriteBinaryFile(name, size);
    const std::string digest = Sha256OfFile(path).value();
    const auto sent = Send(path);
    EXPECT_EQ(sent.exitStatus, 0) << name << ": " << sent.err;
    EXPECT_EQ(sent.out, digest + "  " + path + "\nDONE; " + std::to_string(size) +
                            " bytes transfered in 0 seconds (0).\n    No retries.\n");
    EXPECT_EQ(target_->ReadLine(), FileLine(name, size, size, digest));
    EXPECT_EQ(Sha256OfFile(dir.Path() / "in" / name), digest);
  }
  const auto target = StopTarget();
  EXPECT_EQ(target.exitStatus, 0) << target.err;
  EXPECT_EQ(target.out, "");
}

// Nearly nine hundred packets, each acknowledged within 100 ms of its send: on a loaded machine
// one may miss its window, and the sender must then say so. Whole or not, the target has every
// byte, since only acknowledgements can be late.
TEST_F(NfcPeersCliTest, SixtyFourKibibytesArriveWhole) {
  StartPeers();
  const std::string path = dir.WriteBinaryFile("big.bin", 64 * 1024);
  const std::string digest = Sha256OfFile(path).value();
  const auto sent = Send(path);
  EXPECT_EQ(target_->ReadLine(), FileLine("big.bin", 65536, 65536, digest));
  EXPECT_EQ(StopTarget().exitStatus, 0);
  if (sent.out.find("\n    No retries.\n") != std::string::npos) {
    EXPECT_EQ(sent.exitStatus, 0) << sent.err;
    EXPECT_THAT(sent.out, HasSubstr("\nDONE; 65536 bytes transfered in "));
  } else {
    EXPECT_EQ(sent.exitStatus, 1) << sent.err;
    EXPECT_THAT(sent.out, HasSubstr("\nINCOMPLETE; 65536 bytes transfered in "));
    EXPECT_THAT(sent.out, HasSubstr(" (887) retries.\n"));
  }
}

// Every packet still reaches the target; the sender cannot know, so it must not say done.
TEST_F(NfcPeersCliTest, LostOrLateAcknowledgementsAreNeverReportedAsDone) {
  for (const auto& fault : std::vector<std::vector<std::string>>{{"--drop-ack-every", "3"},
                                                                 {"--late-ack-every", "4"}}) {
    StartPeers(fault);
    const std::string path = dir.WriteBinaryFile("a.bin", 1000);
    const auto sent = Send(path);
    EXPECT_EQ(sent.exitStatus, 1) << fault[0];
    EXPECT_THAT(sent.out, HasSubstr("\nINCOMPLETE; 1000 bytes transfered in ")) << fault[0];
    EXPECT_THAT(sent.out, Not(HasSubstr("DONE"))) << fault[0];
    EXPECT_THAT(sent.out, Not(HasSubstr("No retries"))) << fault[0];
    EXPECT_THAT(target_->ReadLine(), StartsWith("file\ta.bin\t1000\t1000\t")) << fault[0];
    StopTarget();
    target_.reset();
    board_.reset();
  }
}

// Every acknowledgement late, so that each packet takes the sender's whole wait for it.
TEST_F(NfcPeersCliTest, ASignalEndsTheTransferAfterThePacketUnderWayAndExitsThree) {
  StartPeers({"--ack-delay", "150"});
  const std::string path = dir.WriteBinaryFile("slow.bin", 74 * 200);
  testing::InteractiveProcess sender(CORVEX_CLI_EXECUTABLE,
                                     {"--port-dir", dir.Path().string(), "--port", "COM3", "--log",
                                      Path("sender.log"), "nfc-send", path});
  EXPECT_THAT(sender.ReadLine(), HasSubstr(path));
  for (int i = 0; i < 1000 && dir.ReadFile("sender.log").find(path) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sender.Signal(SIGTERM);
  const auto result = sender.Finish();

  EXPECT_EQ(result.exitStatus, 3) << result.err;
  EXPECT_THAT(result.err, HasSubstr("corvex-cli: Interrupted by SIGTERM; the run stopped\n"));
  EXPECT_THAT(result.out, StartsWith("INCOMPLETE; "));
  EXPECT_THAT(result.out, Not(HasSubstr(" 14800 bytes")));
  const std::string log = dir.ReadFile("sender.log");
  EXPECT_THAT(log, ::testing::EndsWith("\tInterrupted by SIGTERM; the run stopped\r\n"));
  StopTarget();
}

// An initiator that is no corvex-cli sends headers naming places outside the folder.
TEST_F(NfcPeersCliTest, HeadersNamingOtherFoldersWriteOnlyIntoTheFolder) {
  ASSERT_FALSE(std::filesystem::exists("/etc/x"));
  StartPeers();
  testing::HostPort initiator(dir.Path() / "COM3");
  initiator.Write("00F");
  initiator.ReadLine();
  for (const std::string payload :
       {"1000210131", "D403D4F0", "A001", "A2080123456F", "D411D4000123456789ABCDEF012301080804"}) {
    EXPECT_NE(initiator.Exchange(BuildFrame(payload)), "") << payload;
  }
  const auto packet = [](const std::string& bytes, unsigned flags) {
    const std::string digits = BytesToHex(bytes);
    return BuildFrame(
        nfc::DataExchangePayload(0, flags + static_cast<unsigned>(digits.size()), digits));
  };
  for (const std::string name : {"../x", "/etc/x", "a\\..\\b", ".."}) {
    initiator.Write(packet("<<FILE>>" + name + ";1", nfc::kFilePacketBit | nfc::kMorePacketBit));
    initiator.ReadLine();
    initiator.Write(packet("A", nfc::kFilePacketBit));
    initiator.ReadLine();
  }
  const auto target = StopTarget();
  EXPECT_FALSE(std::filesystem::exists("/etc/x"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
  std::vector<std::string> received;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "in")) {
    received.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(received, UnorderedElementsAre("x", "b"));
  EXPECT_EQ(dir.ReadFile("in/x"), "A");
  EXPECT_THAT(dir.ReadFile("target.log"), HasSubstr("File name '..' refused: not a file name"));
}

// A test program on the initiator's side drives the same link: a message, then a file whose
// status its check reads.
TEST_F(NfcPeersCliTest, ATestProgramSendsAMessageAndAFile) {
  StartPeers();
  const std::string path = dir.WriteBinaryFile("p.bin", 200);
  std::ofstream(dir.Path() / "nfc.tp") << "module NFC\n"
                                          "set_protocol\n"
                                          "SDD\n"
                                          "set UID 08012345\n"
                                          "select\n"
                                          "? 20\n"
                                          "attribute\n"
                                          "? 00\n"
                                          "set data hello\n"
                                          "data_exch\n"
                                          "? 00\n"
                                          "set file_name "
                                       << path
                                       << "\n"
                                          "send_file\n"
                                          "? DONE\n"
                                          "deselect\n"
                                          "release\n";
  const auto run = Cli({"--port", "COM3", "--log", Path("sender.log"), "run", Path("nfc.tp")});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(target_->ReadLine(), "message\thello");
  EXPECT_EQ(target_->ReadLine(), FileLine("p.bin", 200, 200, Sha256OfFile(path).value()));
  EXPECT_EQ(StopTarget().exitStatus, 0);
}

}  // namespace
}  // namespace corvex
