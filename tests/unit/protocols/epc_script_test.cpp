// The "EPC" module of test programs: its lines checked at load time and performed at run time,
// and the masking of the password in a line that sets it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "protocol_fixture.h"
#include "protocols/epc/requests.h"
#include "protocols/epc/script_commands.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kLine = 4;

class EpcLineTest : public ::testing::Test {
 protected:
  // ResetEpcState runs both before and after each test, so values one test stores through
  // ParamsEPC are not seen by the next.
  EpcLineTest() { ResetEpcState(); }
  ~EpcLineTest() override { ResetEpcState(); }

  int Check(std::string_view line) { return HandleEPCCommand(0, line, "epc.tp", kLine, reply); }
  int Perform(std::string_view line) { return HandleEPCCommand(1, line, "", 0, reply); }

  // Collects the message boxes raised during a test; tests read them through boxes or BoxTexts.
  testing::RecordingShell shell;
  std::string reply;
};

struct RejectedCase {
  const char* line;
  const char* message;
};

class EpcRejectedLineTest : public EpcLineTest,
                            public ::testing::WithParamInterface<RejectedCase> {};

// A rejected line returns 1 and raises exactly one box, whose text must equal the case's message.
TEST_P(EpcRejectedLineTest, IsReportedOnceWithTheOffendingWord) {
  EXPECT_EQ(Check(GetParam().line), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EpcRejectedLineTest,
    ::testing::Values(RejectedCase{"set number_of_slots 16",
                                   "Invalid number_of_slots option '16' in line 4"},
                      RejectedCase{"set power medium", "Invalid power option 'medium' in line 4"},
                      RejectedCase{"set epc 3005", "Invalid data 'epc' in line 4"},
                      RejectedCase{"lock_block", "Invalid keyword 'lock_block' in line 4"},
                      // EPC has no flags.
                      RejectedCase{"flag addressed 1", "Invalid keyword 'flag' in line 4"},
                      RejectedCase{"set", "Short 'set' (epc.tp:4)"},
                      RejectedCase{"set password", "Short 'data value' (epc.tp:4)"}));

// A comment line, valid settings and bare command keywords all pass with 0 and raise no box, while
// password, slot count and halfPower keep their reset values of "", "" and 0.
TEST_F(EpcLineTest, CheckingStoresAndSendsNothing) {
  for (const char* line : {"#destroy", "set password A1B2C3", "set number_of_slots 0",
                           "set power half", "destroy", "begin_round", "set_protocol"}) {
    EXPECT_EQ(Check(line), 0) << line;
  }
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(ParamsEPC().password, "");
  EXPECT_EQ(ParamsEPC().numberOfSlots, "");
  EXPECT_EQ(ParamsEPC().halfPower, 0);
}

// Performing stores each value as typed: the keyword EPC is accepted in upper case, the quotes
// around 'A1B2C3' are dropped, "03" keeps its leading zero, a comma works as a separator, and
// "power half" becomes halfPower 1.
TEST_F(EpcLineTest, ValuesAreStoredAsWritten) {
  for (const char* line : {"set EPC 3005fb63", "set number_of_slots 0", "set password 'A1B2C3'",
                           "set block_number 03", "set data,A5", "set power half"}) {
    EXPECT_EQ(Perform(line), 0) << line;
  }
  const EpcParams& params = ParamsEPC();
  EXPECT_EQ(params.epcId, "3005fb63");
  EXPECT_EQ(params.numberOfSlots, "0");
  EXPECT_EQ(params.password, "A1B2C3");
  EXPECT_EQ(params.blockNumber, "03");
  EXPECT_EQ(params.data, "A5");
  EXPECT_EQ(params.halfPower, 1);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Built on ProtocolFixture, which supplies the board that answers payloads and the shell; reply
// starts non-empty so that overwriting it shows up.
class EpcRunTest : public testing::ProtocolFixture {
 protected:
  // Every line must return 0; the line that fails is printed with the failure.
  void Run(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
      ASSERT_EQ(HandleEPCCommand(1, line, "", 0, reply), 0) << line;
    }
  }

  std::string reply = "earlier reply";
};

// The set lines send nothing; only the command keywords reach the board. With half power,
// set_protocol writes "100121", "1000310114", "F000" and "F1FF", and begin_round with 0 slots
// sends "5400". Then come complete_reset "180012", block_write "18000103A5" (block 03, data A5),
// block_lock "18002003", lock_whole_memory "180021", and destroy "1800023005FB63A1B2C3", which is
// the EPC followed by the password.
TEST_F(EpcRunTest, EachCommandKeywordSendsItsCommandAndLeavesTheReply) {
  // Each answer is given for the payloads that begin with these digits, so "5400" gets
  // "[3005FB63]" and every "18..." payload gets "[00]". reply holds the last answer after each
  // Run.
  board.Answer("54", "[3005FB63]");
  board.Answer("18", "[00]");
  Run({"set power half", "set_protocol", "set number_of_slots 0", "begin_round"});
  EXPECT_EQ(reply, "[3005FB63]");
  Run({"set block_number 03", "set data A5", "set EPC 3005FB63", "set password A1B2C3",
       "complete_reset", "block_write", "block_lock", "lock_whole_memory", "destroy"});
  EXPECT_EQ(reply, "[00]");
  EXPECT_THAT(board.Payloads(),
              ElementsAre("100121", "1000310114", "F000", "F1FF", "5400", "180012", "18000103A5",
                          "18002003", "180021", "1800023005FB63A1B2C3"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

struct MaskCase {
  const char* line;
  const char* shown;
};

class EpcMaskTest : public ::testing::TestWithParam<MaskCase> {};

// MaskEPCSecrets replaces each character of the value after "set password" with '*' and keeps the
// separators.
TEST_P(EpcMaskTest, HidesThePasswordOfALineThatSetsIt) {
  EXPECT_EQ(MaskEPCSecrets(GetParam().line), GetParam().shown);
}

// In the second case, everything after the keyword is masked, quotes and the trailing word
// included: "'A1" becomes "***", "B2C3'" becomes "*****" and "more" becomes "****". A quoted
// keyword is still recognised. Lines with no value, another data name, "password" used as a value,
// no set keyword, an empty line or a leading '#' come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, EpcMaskTest,
    ::testing::Values(MaskCase{"set password A1B2C3", "set password ******"},
                      MaskCase{"  set,password\t'A1 B2C3' more", "  set,password\t*** ***** ****"},
                      MaskCase{"set \"password\" A1B2C3", "set \"password\" ******"},
                      MaskCase{"set password", "set password"},
                      MaskCase{"set EPC A1B2C3", "set EPC A1B2C3"},
                      MaskCase{"set data password", "set data password"},
                      MaskCase{"destroy", "destroy"}, MaskCase{"", ""},
                      MaskCase{"#set password A1B2C3", "#set password A1B2C3"}));

}  // namespace
}  // namespace corvex
