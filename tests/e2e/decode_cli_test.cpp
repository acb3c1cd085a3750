// corvex-cli decode over what the program itself wrote: the log of every example program, of
// every protocol's command sequence, of a tag search and of a Digitest run, each made against
// corvex-board, reads without a frame or reply left unnamed. And the command's own edges: bad
// lines, unreadable files, standard input, JSON.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board_process.h"
#include "run_process.h"
#include "temp_dir.h"

namespace corvex {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const fs::path kExamples = fs::path(CORVEX_SOURCE_DIR) / "examples";

struct SessionCase {
  std::string name;
  std::string scenario;       // under examples/, or empty for the board's default field
  std::string exampleFolder;  // copied into the session's folder first, or empty
  std::vector<std::string> command;
};

void PrintTo(const SessionCase& session, std::ostream* out) { *out << session.name; }

class DecodeSessionTest : public ::testing::TestWithParam<SessionCase> {
 protected:
  testing::TempDir dir;
};

// The session runs first, then decode reads the log it left. Any decoded line that contains
// "unknown" stands for a frame or reply the decoder could not name, and it fails the case.
TEST_P(DecodeSessionTest, EveryFrameAndReplyOfTheLogIsNamed) {
  const SessionCase& session = GetParam();
  const fs::path work = dir.Path() / "work";
  // With no example folder an empty work folder is made. Otherwise the example is copied whole,
  // work included, so that "run" finds its program and every file beside it.
  if (session.exampleFolder.empty()) {
    fs::create_directory(work);
  } else {
    fs::copy(kExamples / session.exampleFolder, work, fs::copy_options::recursive);
  }
  // The board options stay empty when no scenario is given, so corvex-board uses its default
  // field.
  std::vector<std::string> boardOptions;
  if (!session.scenario.empty()) {
    boardOptions = {"--scenario", (kExamples / session.scenario).string()};
  }
  // The board on COM3 lives in dir, which is also the port directory given to the CLI below. It
  // lasts until the test ends, so the port is there for the session and is not needed by decode.
  testing::BoardProcess board(dir.Path(), 3, boardOptions);
  // "-C" makes work the CLI's folder. That is why the log is looked for at work/rfid-reader.log.
  std::vector<std::string> arguments = {"--port-dir", dir.Path().string(), "--port", "COM3",
                                        "-C",         work.string()};
  arguments.insert(arguments.end(), session.command.begin(), session.command.end());
  const auto ran = testing::RunProcess(CORVEX_CLI_EXECUTABLE, arguments);
  // Only a session that hangs aborts the case. Its own exit status is not checked, since what is
  // tested is the log it leaves.
  ASSERT_FALSE(ran.timedOut);

  const fs::path log = work / "rfid-reader.log";
  // Without a log there is nothing to decode, and the session's stderr is printed to show why.
  ASSERT_TRUE(fs::exists(log)) << ran.err;
  const auto decoded = testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"decode", log.string()});
  EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
  EXPECT_THAT(decoded.err, IsEmpty());
  // At least one sent frame starting with 01 must appear, so an empty or frameless decode cannot
  // pass the checks below by saying nothing.
  EXPECT_THAT(decoded.out, HasSubstr("--> 01"));
  // The output is checked line by line, and each failure carries the whole decoded text so the
  // unnamed frame can be seen in context.
  std::istringstream lines(decoded.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_THAT(line, Not(HasSubstr("unknown"))) << decoded.out;
  }
}

// Each case is named by its name field. The BRISA and EPC pages, the tag search and Digitest need
// a scenario whose field holds those tags or that board, while the other pages use the default
// field. Each string after the module's protocol is one page action, run in the given order.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DecodeSessionTest,
    ::testing::Values(
        SessionCase{
            "Iso15693Program", "", "programs/iso15693-read-write", {"run", "read-write-loop.tp"}},
        SessionCase{
            "RegisterProgram", "", "programs/register-checks", {"run", "register-checks.tp"}},
        SessionCase{"BrisaEpcProgram", "", "programs/brisa-epc", {"run", "brisa-epc.tp"}},
        SessionCase{"Iso15693Page",
                    "",
                    "",
                    {"module",
                     "15693",
                     "set data_coding_mode 4",
                     "set_protocol",
                     "inventory",
                     "flag address 1",
                     "set UID 78563412000007E0",
                     "set first_block 02",
                     "set number_of_blocks 01",
                     "set data A1B2C3D4",
                     "read_single_block",
                     "write_single_block",
                     "lock_block",
                     "read_multiple_blocks",
                     "set data A1B2C3D4E5F6A7B8",
                     "write_multiple_blocks",
                     "set DSFID 01",
                     "set AFI 12",
                     "write_AFI",
                     "lock_AFI",
                     "write_DSFID",
                     "lock_DSFID",
                     "get_system_info",
                     "get_multi_blk_sel_status",
                     "select",
                     "reset_to_ready",
                     "stay_quiet"}},
        SessionCase{"Iso14443aPage",
                    "",
                    "",
                    {"module", "14443A", "set_protocol", "anticollision", "set FSDI 8", "set CID 0",
                     "RATS", "set DR 0", "set DS 0", "PPS", "deselect", "HLTA"}},
        SessionCase{"Iso14443bPage",
                    "",
                    "",
                    {"module", "14443B", "set_protocol", "request", "wake_up", "set PUPI 11223344",
                     "set CID 0", "set TR0 0", "set TR1 0", "set EOF 0", "set SOF 0",
                     "set PCD2PICC 0", "set PICC2PCD 0", "attrib", "halt"}},
        SessionCase{"FelicaPage",
                    "",
                    "",
                    {"module", "FELICA", "set_protocol", "set number_of_slots 00", "polling",
                     "set MID 01", "check", "update"}},
        SessionCase{"BrisaPage",
                    "scenarios/brisa-epc.json",
                    "",
                    {"module", "BRISA", "set_protocol", "flag info 1", "SID_poll", "flag info 0",
                     "flag addressed 1", "set SID 1A2B3C4D", "get_version", "set block_size 04",
                     "set block_number 01", "get_block", "set data 0A0B0C0D", "put_block",
                     "put_block_lock", "lock_block", "quiet"}},
        SessionCase{"EpcPage",
                    "scenarios/brisa-epc.json",
                    "",
                    {"module", "EPC", "set number_of_slots 0", "set_protocol", "begin_round",
                     "set EPC 3005FB63AC1F3681EC880468", "complete_reset", "set block_number 05",
                     "set data 5A", "block_write", "block_lock", "set password 123456", "destroy",
                     "lock_whole_memory"}},
        SessionCase{"NfcPage",
                    "",
                    "",
                    {"module", "NFC", "set_protocol", "SDD", "polling", "attribute", "wake_up",
                     "param_sel", "set data hello", "data_exch", "deselect", "release"}},
        SessionCase{"FindTags", "scenarios/find-tags.json", "", {"find", "--rounds", "2"}},
        SessionCase{"Digitest", "digitest/board.json", "digitest", {"digitest", "logic.tpat"}}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// Both ends of a file sent between two linked boards: the sender's frames and acknowledgements,
// the target's packets as they were polled in pieces.
TEST(DecodeNfcPeersTest, BothLogsOfAFileTransferAreNamed) {
  // Both CLIs below use this one port directory, the target on COM4 and the sender on COM3.
  testing::TempDir dir;
  testing::BoardProcess boards(dir.Path(), 3, {"--com", "4"});
  // A 200-byte file of 'x' is what gets sent.
  std::ofstream(dir.Path() / "f.txt") << std::string(200, 'x');
  const std::string cli = CORVEX_CLI_EXECUTABLE;
  const std::string ports = dir.Path().string();
  // One shell starts the target in the background, limited by "--for 3", and gives it a second
  // before the sender starts. "wait" then holds the shell until the target is done. Each CLI first
  // cds into dir, so both logs and the saved file land there under their --log names.
  const auto ran = testing::RunProcess(
      "sh",
      {"-c", "cd '" + ports + "' && '" + cli + "' --port-dir . --port COM4 --log target.log " +
                 "nfc-target --save-in . --for 3 & sleep 1; cd '" + ports + "' && '" + cli +
                 "' --port-dir . --port COM3 --log send.log nfc-send f.txt; wait"});
  ASSERT_EQ(ran.exitStatus, 0) << ran.out << ran.err;
  // Each log is paired with a text its decode must hold: the sender's data frames, and the
  // target's packets as received.
  for (const auto& [log, packet] :
       {std::pair{"send.log", "NFC DEP_REQ"}, std::pair{"target.log", "received packet"}}) {
    const auto decoded =
        testing::RunProcess(CORVEX_CLI_EXECUTABLE, {"decode", (dir.Path() / log).string()});
    EXPECT_EQ(decoded.exitStatus, 0) << decoded.err;
    // The file name appears in both logs' decodes, on the sending side and on the receiving side.
    EXPECT_THAT(decoded.out, HasSubstr("file name: f.txt")) << log;
    EXPECT_THAT(decoded.out, HasSubstr(packet)) << log;
    EXPECT_THAT(decoded.out, Not(HasSubstr("unknown"))) << decoded.out;
  }
}

class DecodeCliTest : public ::testing::Test {
 protected:
  // Prefixes "decode" to the given arguments and runs the built CLI. The result holds the exit
  // status, stdout and stderr.
  static testing::ProcessResult Decode(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"decode"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return testing::RunProcess(CORVEX_CLI_EXECUTABLE, all);
  }
  // The file is written in binary so that "\r\n" reaches it unchanged. The full path is returned
  // so it can be passed straight to decode.
  [[nodiscard]] std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir.Path() / name, std::ios::binary) << text;
    return (dir.Path() / name).string();
  }
  testing::TempDir dir;
};

// One complete exchange: a time-stamped frame sent, a time-stamped reply holding 21, and a blank
// line. The tests below find that 21 decoded as the value of register 00.
constexpr std::string_view kRegisterRead =
    "10:00:00.000\t--> 010900030412000000\r\n10:00:00.100\t<-- [21]\r\n\r\n";

// A first line with no time stamp has nothing before it to continue. It is reported with its file
// and line, and it turns the exit status to 1, yet the exchange after it is still decoded.
TEST_F(DecodeCliTest, ABadLineIsNamedAndSkippedAndTheRestIsRead) {
  const std::string log = Write("a.log", "stray text\n" + std::string(kRegisterRead));
  const auto result = Decode({log});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "corvex-cli: " + log + ":1: no time stamp, and no log line before it to continue\n");
  EXPECT_THAT(result.out, HasSubstr("register 00 Chip Status Control: 21"));
}

// A file that cannot be read is reported on stderr and gives exit status 1. The file after it is
// still decoded.
TEST_F(DecodeCliTest, AFileThatCannotBeReadFailsAndTheOthersAreRead) {
  const std::string log = Write("a.log", std::string(kRegisterRead));
  const auto result = Decode({(dir.Path() / "absent.log").string(), log});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot read " + (dir.Path() / "absent.log").string()));
  EXPECT_THAT(result.out, HasSubstr("register read"));
}

// Exit status 2 marks a usage error, as opposed to the 1 given for unreadable input.
TEST_F(DecodeCliTest, AnUnknownProtocolIsAUsageError) {
  const auto result = Decode({"--protocol", "14443C", "x.log"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_THAT(result.err, HasSubstr("unknown protocol '14443C'"));
}

// Two copies of the exchange must give exactly two output lines. Each line is one JSON object,
// with the reply's decoded value nested under replies, readings and fields.
TEST_F(DecodeCliTest, JsonGivesOneObjectPerExchange) {
  const std::string log = Write("a.log", std::string(kRegisterRead) + std::string(kRegisterRead));
  const auto result = Decode({"--json", log});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::istringstream lines(result.out);
  int objects = 0;
  // objects counts each line read. nlohmann::json::parse throws on a line that is not JSON, and
  // that fails the test.
  for (std::string line; std::getline(lines, line); ++objects) {
    const auto object = nlohmann::json::parse(line);
    EXPECT_EQ(object["readings"][0]["name"], "register read");
    EXPECT_EQ(object["replies"][0]["readings"][0]["fields"][0]["value"], "21");
  }
  EXPECT_EQ(objects, 2);
}

TEST_F(DecodeCliTest, StandardInputIsReadWithoutAFile) {
  const std::string log = Write("a.log", std::string(kRegisterRead));
  // The executable path is a string literal, so it joins the quotes by literal concatenation. The
  // shell feeds the log on standard input and gives no file argument.
  const auto result =
      testing::RunProcess("sh", {"-c", "'" CORVEX_CLI_EXECUTABLE "' decode < '" + log + "'"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("register read"));
}

}  // namespace
}  // namespace corvex
