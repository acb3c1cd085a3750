// corvex-cli nfc-send and nfc-target as a user runs them, against corvex-board.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST_F(NfcCliTest, SendRefusesAFileItCannotSizeBeforeTouchingThePort) {
  testing::BoardProcess board(dir.Path(), 3, {"--trace", "trace"});
  const auto result = Cli({"--port", "COM3", "nfc-send", "/proc/version"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "corvex-cli: Can not send /proc/version: not a regular file\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.ReadFile("trace"), "");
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
    StartTarget();
  }

  void StartTarget() {
    LaunchTarget();
    WaitForTarget();
  }

  void LaunchTarget() {
    target_.emplace(
        CORVEX_CLI_EXECUTABLE,
        std::vector<std::string>{"--port-dir", dir.Path().string(), "--port", "COM4", "--log",
                                 Path("target.log"), "nfc-target", "--save-in", Path("in")});
  }

  void WaitForTarget() const {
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

  // Everything stopped, and the receive folder empty again for the next start.
  void StopPeers() {
    StopTarget();
    target_.reset();
    board_.reset();
    std::filesystem::remove_all(dir.Path() / "in");
    std::filesystem::create_directory(dir.Path() / "in");
  }

  // `initiator`, a host on COM3 that is no corvex-cli, activates the target with the frames a
  // sender would send; then it writes what packets it likes.
  void ActivateTarget(testing::HostPort& initiator) const {
    // The target reads the answer to its set-up until the line has been quiet for 100 ms: what
    // its board reports before then is not taken as a packet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    initiator.Write("00F");
    initiator.ReadLine();
    for (const std::string payload : {"1000210131", "D403D4F0", "A001", "A2080123456F",
                                      "D411D4000123456789ABCDEF012301080804"}) {
      EXPECT_NE(initiator.Exchange(BuildFrame(payload)), "") << payload;
    }
  }

  // A data exchange frame carrying `bytes`, its length field `flags` + the digits that follow
  // (or `digits` when given, to say more than follows).
  static std::string Packet(const std::string& bytes, unsigned flags,
                            std::optional<unsigned> digits = std::nullopt) {
    const std::string hex = BytesToHex(bytes);
    return BuildFrame(nfc::DataExchangePayload(
        0, flags + digits.value_or(static_cast<unsigned>(hex.size())), hex));
  }

  [[nodiscard]] std::vector<std::string> Received() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "in")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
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
    StopPeers();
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
  ActivateTarget(initiator);
  for (const std::string name : {"../x", "/etc/x", "a\\..\\b", ".."}) {
    initiator.Write(Packet("<<FILE>>" + name + ";1", nfc::kFilePacketBit | nfc::kMorePacketBit));
    initiator.ReadLine();
    initiator.Write(Packet("A", nfc::kFilePacketBit));
    initiator.ReadLine();
  }
  const auto target = StopTarget();
  EXPECT_FALSE(std::filesystem::exists("/etc/x"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
  // Both names end in "x": the second does not replace the first.
  EXPECT_THAT(Received(), UnorderedElementsAre("x", "x (1)", "b"));
  EXPECT_EQ(dir.ReadFile("in/x"), "A");
  EXPECT_EQ(dir.ReadFile("in/x (1)"), "A");
  EXPECT_THAT(dir.ReadFile("target.log"), HasSubstr("File name '..' refused: not a file name"));
}

// A peer chooses the names: a second file of a name, or a file whose name a partial file of
// another already has, replaces and empties nothing; each line names the file written.
TEST_F(NfcPeersCliTest, ReceivedFilesNeverReplaceOrEmptyAnother) {
  StartPeers();
  std::ofstream(dir.Path() / "in" / "report.part") << "unrelated";
  std::filesystem::create_directory(dir.Path() / "other");
  const std::string first = dir.WriteBinaryFile("payload.bin", 100);
  const std::string second = Path("other/payload.bin");
  std::ofstream(second) << "second";
  const std::string report = Path("report");
  std::ofstream(report) << "report";
  const std::string semicolon = Path("semi;colon.bin");
  std::ofstream(semicolon) << "semi";
  struct Expected {
    std::string path;
    std::string written;
  };
  for (const auto& [path, written] :
       {Expected{first, "payload.bin"}, Expected{second, "payload (1).bin"},
        Expected{report, "report"}, Expected{semicolon, "semi;colon.bin"}}) {
    const auto sent = Send(path);
    EXPECT_EQ(sent.exitStatus, 0) << path << ": " << sent.err;
    const std::string digest = Sha256OfFile(path).value();
    const auto size = std::filesystem::file_size(path);
    EXPECT_EQ(target_->ReadLine(), FileLine(written, size, size, digest));
    EXPECT_EQ(Sha256OfFile(dir.Path() / "in" / written), digest) << written;
  }
  EXPECT_EQ(StopTarget().exitStatus, 0);
  EXPECT_EQ(dir.ReadFile("in/report.part"), "unrelated");
  EXPECT_THAT(Received(), UnorderedElementsAre("payload.bin", "payload (1).bin", "report",
                                               "report.part", "semi;colon.bin"));
  EXPECT_THAT(dir.ReadFile("target.log"), HasSubstr("Received payload (1).bin: 6 bytes, complete"));
}

// Packets no corvex-cli sends: a header without a size that can be read, and data shorter than
// its length field says.
TEST_F(NfcPeersCliTest, AFileOfUnknownSizeEndsAtItsLastPacketAndAShortPacketIsRefused) {
  StartPeers();
  testing::HostPort initiator(dir.Path() / "COM3");
  ActivateTarget(initiator);
  const unsigned more = nfc::kFilePacketBit | nfc::kMorePacketBit;
  struct Step {
    std::string frame;
    std::string answer;  // what the initiator's host reads
  };
  for (const auto& [frame, answer] :
       {Step{Packet("<<FILE>>first.bin;3", more), "[00]\r\n"},
        Step{Packet("xyz", nfc::kFilePacketBit), "[00]\r\n"},
        Step{Packet("<<FILE>>u.bin", more), "[00]\r\n"}, Step{Packet("AB", more), "[00]\r\n"},
        Step{Packet("C", nfc::kFilePacketBit), "[00]\r\n"}, Step{Packet("AB", 0, 6), "[]\r\n"}}) {
    initiator.Write(frame);
    EXPECT_EQ(initiator.ReadLine(), answer) << frame;
  }
  EXPECT_EQ(target_->ReadLine(),
            FileLine("first.bin", 3, 3, Sha256OfFile(Path("in/first.bin")).value()));
  EXPECT_EQ(target_->ReadLine(),
            "file\tu.bin\t3\tsize unknown\t" + Sha256OfFile(Path("in/u.bin")).value());
  EXPECT_EQ(dir.ReadFile("in/u.bin"), "ABC");
  const auto target = StopTarget();
  EXPECT_EQ(target.exitStatus, 0) << target.err;
  EXPECT_EQ(target.out, "");  // the short packet shows nowhere
}

// Acknowledgements carry no packet number. A late one is counted as missing once, and is not
// taken for the next packet's, so a loss right after it is counted too.
TEST_F(NfcPeersCliTest, EveryLateOrLostAcknowledgementIsCountedOnce) {
  struct Case {
    std::vector<std::string> faults;
    int unacknowledged;  // of the 15 packets of 1000 bytes
  };
  // Acknowledgements 4, 8 and 12 are late; with the drops, 5, 10 and 15 are lost as well.
  for (const auto& [faults, unacknowledged] :
       {Case{{"--late-ack-every", "4"}, 3},
        Case{{"--late-ack-every", "4", "--drop-ack-every", "5"}, 6}}) {
    StartPeers(faults);
    const std::string path = dir.WriteBinaryFile("a.bin", 1000);
    const auto sent = Send(path);
    const std::string count = std::to_string(unacknowledged);
    EXPECT_EQ(sent.exitStatus, 1) << faults.size();
    EXPECT_THAT(sent.out, HasSubstr("\n    " + count + " (15) retries.\n" + count +
                                    " of 15 packets unacknowledged\n"))
        << faults.size();
    EXPECT_THAT(target_->ReadLine(), StartsWith("file\ta.bin\t1000\t1000\t"));
    StopPeers();
  }
}

// The target's files may grow only so far (as on a full disk): what was written stays, is
// counted as it stands, and why the rest was not goes to stderr and the log.
TEST_F(NfcPeersCliTest, AFileThatCannotBeWrittenKeepsWhatWasWrittenAndSaysWhy) {
  constexpr rlim_t kLimit = 1000;
  board_.emplace(dir.Path(), 3,
                 std::vector<std::string>{"--com", "4", "--trace", Path("com4.trace")});
  // The log grows faster than the file: it goes through a pipe, which no file size limit holds.
  const std::string logPath = Path("target.log");
  ASSERT_EQ(mkfifo(logPath.c_str(), 0600), 0);
  std::string log;
  std::thread logReader([&] {
    std::ifstream fifo(logPath, std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(fifo), {});
  });
  {
    // The target inherits the limit, and ignores the signal that would end it at the limit.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = kLimit;
    setrlimit(RLIMIT_FSIZE, &limited);
    LaunchTarget();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
  }
  WaitForTarget();
  const std::string path = dir.WriteBinaryFile("big.bin", 2000);
  const auto sent = Send(path);
  EXPECT_EQ(sent.exitStatus, 1);
  EXPECT_THAT(sent.out, HasSubstr("\nINCOMPLETE; 2000 bytes transfered in "));
  const std::string kept = dir.ReadFile("in/big.bin.part");
  EXPECT_EQ(kept, dir.ReadFile("big.bin").substr(0, kLimit));
  std::ofstream(Path("kept")) << kept;
  EXPECT_EQ(target_->ReadLine(),
            FileLine("big.bin.part", kLimit, 2000, Sha256OfFile(Path("kept")).value()));
  const auto target = StopTarget();
  // A reader still waiting for a writer that never came would wait for ever.
  if (const int fd = open(logPath.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
  logReader.join();
  const std::string why = "Can not write " + Path("in/big.bin.part") + ": File too large";
  EXPECT_EQ(target.exitStatus, 1);
  EXPECT_THAT(target.err, HasSubstr("corvex-cli: " + why + "\n"));
  EXPECT_THAT(log, HasSubstr("\t" + why + "\r\n"));
  EXPECT_THAT(Received(), UnorderedElementsAre("big.bin.part"));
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
