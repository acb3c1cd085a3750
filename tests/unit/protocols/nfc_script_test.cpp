// The test-program lines of the module "NFC": each line checked at load time, stored or
// performed at run time, and the status a file transfer leaves for the program's checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/script_commands.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kLine = 7;

// A line that must be rejected, together with the message its rejection shows.
struct RejectedCase {
  const char* line;
  const char* message;
};

void PrintTo(const RejectedCase& c, std::ostream* out) { *out << c.line; }

class NfcRejectedLineTest : public ::testing::TestWithParam<RejectedCase> {
 protected:
  // The core is reset on both sides so that nothing a line stores can leak into another case.
  NfcRejectedLineTest() { ResetCore(); }
  ~NfcRejectedLineTest() override { ResetCore(); }

  testing::TempDir dir;  // the log goes there
  testing::RecordingShell shell;
};

// Mode 0 is the load-time check and mode 1 the run. Both reject the line with the same message,
// and the speed and passive flag keep their defaults of 0 and 1.
TEST_P(NfcRejectedLineTest, IsReportedAndStoresNothing) {
  std::string reply;
  EXPECT_EQ(HandleNfcCommand(0, GetParam().line, "prog.tp", kLine, reply), 1);
  EXPECT_EQ(HandleNfcCommand(1, GetParam().line, "prog.tp", kLine, reply), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message, GetParam().message));
  EXPECT_EQ(NfcParams().speed, 0);
  EXPECT_EQ(NfcParams().passive, 1);
}

// Keywords are case-sensitive, so "sdd" and "generate_cid" fail while "SDD" and "generate_CID" run
// in the tests below. The flag is spelled "pasive", so "passive" is unknown, and a flag line with
// no value gets the short message that names file and line.
INSTANTIATE_TEST_SUITE_P(
    Lines, NfcRejectedLineTest,
    ::testing::Values(RejectedCase{"sdd", "Invalid keyword 'sdd' in line 7"},
                      RejectedCase{"generate_cid", "Invalid keyword 'generate_cid' in line 7"},
                      RejectedCase{"set speed 848", "Invalid speed option '848' in line 7"},
                      RejectedCase{"flag passive 0", "Invalid flag 'passive' in line 7"},
                      RejectedCase{"flag pasive 2", "Invalid flag value '2' in line 7"},
                      RejectedCase{"set dir /tmp", "Invalid data 'dir' in line 7"},
                      RejectedCase{"flag target", "Short 'flag value' (prog.tp:7)"}));

// Checking the lines at load time accepts them all but stores nothing. Running them stores each
// one: 424 becomes speed 2, the quotes are stripped from the data, and dir_name goes to
// folderName.
TEST(NfcStoredValueTest, FlagsAndValuesAreStoredAtRunTimeOnly) {
  ResetCore();
  const testing::TempDir dir;
  testing::RecordingShell shell;
  const std::vector<std::string> lines = {
      "flag pasive 0",   "flag target 1",    "set speed 424", "set data 'hello world'",
      "set dir_name /r", "set UID 04A1B2C3", "set DID 02",    "set number_of_slots 03"};
  std::string reply;
  for (const auto& line : lines) EXPECT_EQ(HandleNfcCommand(0, line, "prog.tp", kLine, reply), 0);
  EXPECT_EQ(NfcParams().passive, 1);
  EXPECT_EQ(NfcParams().data, "");
  for (const auto& line : lines) EXPECT_EQ(HandleNfcCommand(1, line, "prog.tp", kLine, reply), 0);
  const NfcParameterBlock& params = NfcParams();
  EXPECT_EQ(params.passive, 0);
  EXPECT_EQ(params.target, 1);
  EXPECT_EQ(params.speed, 2);
  EXPECT_EQ(params.data, "hello world");
  EXPECT_EQ(params.folderName, "/r");
  EXPECT_EQ(params.uid, "04A1B2C3");
  EXPECT_EQ(params.did, "02");
  EXPECT_EQ(params.numberOfSlots, "03");
  EXPECT_THAT(shell.boxes, IsEmpty());
  ResetCore();
}

class NfcScriptRunTest : public testing::ProtocolFixture {
 protected:
  NfcScriptRunTest() { board.Answer("D4", "[00]"); }

  std::string Run(const std::vector<std::string>& lines) {
    std::string reply;
    for (const auto& line : lines) {
      EXPECT_EQ(HandleNfcCommand(0, line, "prog.tp", kLine, reply), 0) << line;
    }
    EXPECT_THAT(board.Payloads(), IsEmpty());
    for (const auto& line : lines) EXPECT_EQ(HandleNfcCommand(1, line, "", 0, reply), 0) << line;
    return reply;
  }
};

// At speed 212, active, the set-up payloads match the SetUp role {0, 0, 1}, so 212 is stored as
// speed 1. The exchange uses packet 00, and the reply is the deselect's [00].
TEST_F(NfcScriptRunTest, ActiveInitiatorExchangesData) {
  EXPECT_EQ(Run({"set speed 212", "flag pasive 0", "set_protocol", "set data AB", "data_exch",
                 "deselect"}),
            "[00]");
  EXPECT_THAT(board.Payloads(),
              ElementsAre("00F", "100021013A", "D403D4F1", "D408D4160000044142", "D404D40801"));
}

// A program selects a target its own SDD line found, as the page does after its SDD.
TEST_F(NfcScriptRunTest, SelectNamesATargetTheProgramsSddFound) {
  // The raw form "080123456F" has the display form "08012345", which the program names and select
  // sends in its raw form.
  board.Answer("A001", "[080123456F]");
  board.Answer("A2", "[20]");
  EXPECT_EQ(Run({"set_protocol", "SDD", "set UID 08012345", "select"}), "[20]");
  EXPECT_THAT(board.Payloads(),
              ElementsAre("00F", "1000210131", "D403D4F0", "A001", "A2080123456F"));
  EXPECT_EQ(NfcSelectionAnswer(), "20");
}

// generate_CID makes a new CID without sending anything.
TEST_F(NfcScriptRunTest, GenerateCidMakesANewIdentifier) {
  const std::string before = NfcParams().cid;
  Run({"generate_CID"});
  EXPECT_NE(NfcParams().cid, before);
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

// An 80-byte file sent over acknowledged exchanges leaves "[DONE]". With every answer empty, a
// second transfer leaves "[LOST-3/3]" instead, and the line still returns 0.
TEST_F(NfcScriptRunTest, SendFileLeavesItsStatusForTheChecks) {
  std::ofstream(dir.Path() / "f.bin", std::ios::binary) << std::string(80, 'x');
  const std::string fileLine = "set file_name " + (dir.Path() / "f.bin").string();
  EXPECT_EQ(Run({fileLine, "send_file"}), "[DONE]");
  board.Answer("D4", "[]");
  std::string reply;
  EXPECT_EQ(HandleNfcCommand(1, "send_file", "", 0, reply), 0);
  EXPECT_EQ(reply, "[LOST-3/3]");
}

// A missing file clears the previous status to an empty reply, shows the path in its message and
// still returns 0.
TEST_F(NfcScriptRunTest, SendFileOfAMissingFileSaysSoAndLeavesNoOldStatus) {
  std::string reply = "[DONE]";
  NfcParams().fileName = (dir.Path() / "missing").string();
  EXPECT_EQ(HandleNfcCommand(1, "send_file", "", 0, reply), 0);
  EXPECT_EQ(reply, "");
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Can not open " + (dir.Path() / "missing").string()));
}

}  // namespace
}  // namespace corvex
