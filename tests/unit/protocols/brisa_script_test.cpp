// The "BRISA" module of test programs: its lines checked at load time and performed at run time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "protocol_fixture.h"
#include "protocols/brisa/requests.h"
#include "protocols/brisa/script_commands.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kLine = 12;

class BrisaLineTest : public ::testing::Test {
 protected:
  // Resets the module's stored parameters before and after each test, so flags set by one test
  // cannot reach the next.
  BrisaLineTest() { ResetBrisaState(); }
  ~BrisaLineTest() override { ResetBrisaState(); }

  // Mode 0 checks a line as at load time, with the file name and line number for its messages;
  // mode 1 performs it with no file or line.
  int Check(std::string_view line) { return HandleBrisaCommand(0, line, "brisa.tp", kLine, reply); }
  int Perform(std::string_view line) { return HandleBrisaCommand(1, line, "", 0, reply); }

  testing::RecordingShell shell;
  std::string reply;
};

// A line and the single message it must raise.
struct RejectedCase {
  const char* line;
  const char* message;
};

class BrisaRejectedLineTest : public BrisaLineTest,
                              public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(BrisaRejectedLineTest, IsReportedOnceWithTheOffendingWord) {
  EXPECT_EQ(Check(GetParam().line), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BrisaRejectedLineTest,
    ::testing::Values(RejectedCase{"flag addressed 2", "Invalid flag value '2' in line 12"},
                      RejectedCase{"flag address 1", "Invalid flag 'address' in line 12"},
                      RejectedCase{"set power medium", "Invalid power option 'medium' in line 12"},
                      RejectedCase{"set sid 1A2B3C4D", "Invalid data 'sid' in line 12"},
                      RejectedCase{"sid_poll", "Invalid keyword 'sid_poll' in line 12"},
                      RejectedCase{"inventory", "Invalid keyword 'inventory' in line 12"},
                      RejectedCase{"", "Short 'command' (brisa.tp:12)"},
                      RejectedCase{"flag info", "Short 'flag value' (brisa.tp:12)"},
                      RejectedCase{"set", "Short 'set' (brisa.tp:12)"},
                      RejectedCase{"set block_size", "Short 'data value' (brisa.tp:12)"}));

TEST_F(BrisaLineTest, CheckingStoresAndSendsNothing) {
  // Checking accepts each valid line, the comment line and set_protocol included, but stores
  // nothing: every parameter keeps the value the reset gave it.
  for (const char* line : {"# get_version", "flag addressed 1", "flag info 1", "set SID 1A2B3C4D",
                           "set power half", "SID_poll", "put_block", "set_protocol"}) {
    EXPECT_EQ(Check(line), 0) << line;
  }
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(ParamsBrisa().addressed, 0);
  EXPECT_EQ(ParamsBrisa().info, 0);
  EXPECT_EQ(ParamsBrisa().sid, "");
  EXPECT_EQ(ParamsBrisa().halfPower, 0);
}

TEST_F(BrisaLineTest, FlagsAndValuesAreStoredAsWritten) {
  // A comma separates words as a space does, and quotes around a value are dropped while its text
  // is kept as written: "0x04" is not read as a number and the SID keeps its lower case.
  for (const char* line :
       {"flag addressed 1", "flag info,1", "set SID 1a2b3c4d", "set block_size '0x04'",
        "set block_number 05", "set data 00112233", "set power half"}) {
    EXPECT_EQ(Perform(line), 0) << line;
  }
  // params is a reference, so the checks after the second loop see what that loop changed.
  const BrisaParams& params = ParamsBrisa();
  EXPECT_EQ(params.addressed, 1);
  EXPECT_EQ(params.info, 1);
  EXPECT_EQ(params.sid, "1a2b3c4d");
  EXPECT_EQ(params.blockSize, "0x04");
  EXPECT_EQ(params.blockNumber, "05");
  EXPECT_EQ(params.data, "00112233");
  EXPECT_EQ(params.halfPower, 1);
  // "0" clears addressed and info, and "set power full" clears halfPower.
  for (const char* line : {"flag addressed 0", "flag info 0", "set power full"}) {
    EXPECT_EQ(Perform(line), 0) << line;
  }
  EXPECT_EQ(params.addressed, 0);
  EXPECT_EQ(params.info, 0);
  EXPECT_EQ(params.halfPower, 0);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

class BrisaRunTest : public testing::ProtocolFixture {
 protected:
  // ASSERT_EQ inside this helper stops only the helper at the first line that does not return 0;
  // the test then goes on to its remaining checks.
  void Run(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
      ASSERT_EQ(HandleBrisaCommand(1, line, "", 0, reply), 0) << line;
    }
  }

  // Starts as "earlier reply", so a reply that no sent command overwrites stays visible.
  std::string reply = "earlier reply";
};

TEST_F(BrisaRunTest, EachCommandKeywordSendsItsCommandAndLeavesTheReply) {
  board.Answer("18", "[00]");
  board.Answer("34", "[1A2B3C4D]");
  // set_protocol at full power sends the four setup payloads; SID_poll runs before the addressed
  // flag is set, so its payload has no SID.
  Run({"set_protocol", "set block_size 2", "set block_number 03", "set data BEEF", "SID_poll"});
  EXPECT_EQ(reply, "[1A2B3C4D]");
  // With addressed on and a block size of 2, each command carries the SID, and put_block and
  // put_block_lock carry BEEF, exactly two bytes; lock_block goes out as 42, two above the
  // unaddressed 40.
  Run({"flag addressed 1", "set SID 1A2B3C4D", "get_version", "get_block", "put_block",
       "put_block_lock", "lock_block", "quiet"});
  // The reply is that of the last command, quiet, which the board answers with "[00]".
  EXPECT_EQ(reply, "[00]");
  EXPECT_THAT(board.Payloads(),
              ElementsAre("100121", "1000210113", "F000", "F1FF", "34005000", "18001a1A2B3C4D",
                          "18000a1A2B3C4D03", "18002a1A2B3C4D03BEEF", "18003a1A2B3C4D03BEEF",
                          "1800421A2B3C4D03", "18005a1A2B3C4D"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(BrisaRunTest, AFailingCommandIsReportedButTheLineStillReturns0) {
  SetExpertModeFlag(1);
  // Data was never set, so put_block fails its checks; Run still requires 0 from the line, and
  // nothing reaches the board.
  Run({"set block_number 03", "put_block"});
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Empty Data", "Short Data", "Send aborted"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_EQ(reply, "earlier reply");
}

TEST_F(BrisaRunTest, CommandsBeforeSetProtocolAreRefusedWithALogLine) {
  // get_version before set_protocol only writes the log line; Run's assertion shows the line still
  // returns 0.
  Run({"get_version"});
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

}  // namespace
}  // namespace corvex
