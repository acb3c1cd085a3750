// The "15693" module of test programs: its lines checked at load time and performed at run time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "protocol_fixture.h"
#include "protocols/iso15693/requests.h"
#include "protocols/iso15693/script_commands.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The line number given at check time; each rejection message must carry it.
constexpr int kLine = 7;

class ScriptLineTest : public ::testing::Test {
 protected:
  ScriptLineTest() { ResetIso15693State(); }
  ~ScriptLineTest() override { ResetIso15693State(); }

  // Mode 0 checks a line at load time with its file name and line number; mode 1 performs it at
  // run time, where no file or line is given.
  int Check(std::string_view line) { return Handle15693Command(0, line, "prog.tp", kLine, reply); }
  int Perform(std::string_view line) { return Handle15693Command(1, line, "", 0, reply); }

  testing::RecordingShell shell;
  std::string reply;
};

struct RejectedCase {
  const char* line;
  const char* message;
};

class Iso15693RejectedLineTest : public ScriptLineTest,
                                 public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(Iso15693RejectedLineTest, IsReportedOnceWithTheOffendingWord) {
  EXPECT_EQ(Check(GetParam().line), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre(GetParam().message));
}

// Keywords are case sensitive and write_two_blocks is not a script keyword; flag values must be 0
// or 1; data coding 16 is refused while 4 and 256 pass elsewhere; a line of separators alone has
// no command.
INSTANTIATE_TEST_SUITE_P(
    Lines, Iso15693RejectedLineTest,
    ::testing::Values(RejectedCase{"flag double_sub_carrier 2", "Invalid flag value '2' in line 7"},
                      RejectedCase{"set power medium", "Invalid power option 'medium' in line 7"},
                      RejectedCase{"set data_coding_mode 16", "Invalid data coding '16' in line 7"},
                      RejectedCase{"set speed 1", "Invalid data 'speed' in line 7"},
                      RejectedCase{"write_two_blocks",
                                   "Invalid keyword 'write_two_blocks' in line 7"},
                      RejectedCase{"Inventory", "Invalid keyword 'Inventory' in line 7"},
                      RejectedCase{"flag data_rate 1", "Invalid flag 'data_rate' in line 7"},
                      RejectedCase{"flag #option 1", "Invalid flag '#option' in line 7"},
                      RejectedCase{" , ", "Short 'command' (prog.tp:7)"},
                      RejectedCase{"flag", "Short 'flag' (prog.tp:7)"},
                      RejectedCase{"flag option", "Short 'flag value' (prog.tp:7)"},
                      RejectedCase{"set", "Short 'set' (prog.tp:7)"},
                      RejectedCase{"set UID", "Short 'data value' (prog.tp:7)"}));

// At check time a line starting with # is skipped and no set or flag value is stored; inventory is
// the one command that leaves a mark by setting the inventory flag, and another command clears it
// again. Set Protocol is not performed either, so the coding stays -1.
TEST_F(ScriptLineTest, CheckingStoresNothingButTheInventoryChoice) {
  for (const char* line : {"# set UID 1234", "flag option 1", "set UID 1234", "set power half",
                           "set data_coding_mode 256", "inventory", "set_protocol"}) {
    EXPECT_EQ(Check(line), 0) << line;
  }
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(Params15693().option, 0);
  EXPECT_EQ(Params15693().uid, "");
  EXPECT_EQ(Params15693().halfPower, 0);
  EXPECT_EQ(Params15693().dataCodingMode, "");
  EXPECT_EQ(Params15693().inventory, 1);
  EXPECT_EQ(Check("read_single_block"), 0);
  EXPECT_EQ(Params15693().inventory, 0);
  EXPECT_EQ(Coding15693(), -1);
}

struct FlagCase {
  const char* name;
  // Pointer to the parameter the flag name should change; select and AFI_is_present share one
  // member, as do address and one_slot.
  int Iso15693Params::*parameter;
};

class FlagLineTest : public ScriptLineTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagLineTest, SetsAndClearsItsParameter) {
  const std::string line = std::string("flag ") + GetParam().name;
  EXPECT_EQ(Perform(line + " 1"), 0);
  EXPECT_EQ(Params15693().*GetParam().parameter, 1);
  // A comma works as a separator just as the space above does.
  EXPECT_EQ(Perform(line + ",0"), 0);
  EXPECT_EQ(Params15693().*GetParam().parameter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FlagLineTest,
    ::testing::Values(FlagCase{"double_sub_carrier", &Iso15693Params::doubleSubCarrier},
                      FlagCase{"high_data_rate", &Iso15693Params::highDataRate},
                      FlagCase{"select", &Iso15693Params::selectOrAfi},
                      FlagCase{"address", &Iso15693Params::addressedOrOneSlot},
                      FlagCase{"option", &Iso15693Params::option},
                      FlagCase{"AFI_is_present", &Iso15693Params::selectOrAfi},
                      FlagCase{"one_slot", &Iso15693Params::addressedOrOneSlot}));

// Values are stored as written with no hex check: quotes keep x y as one value, 5d stays lower
// case and the UID is not reversed. Power takes half or full and becomes halfPower 1 or 0.
TEST_F(ScriptLineTest, SetStoresValuesAsWritten) {
  for (const char* line : {"set UID 78563412000007E0", "set first_block 05",
                           "set number_of_blocks 'x y'", "set data 44332211", "set DSFID 5d",
                           "set AFI 12", "set data_coding_mode 256", "set power half"}) {
    EXPECT_EQ(Perform(line), 0) << line;
  }
  const Iso15693Params& params = Params15693();
  EXPECT_EQ(params.uid, "78563412000007E0");
  EXPECT_EQ(params.firstBlock, "05");
  EXPECT_EQ(params.numberOfBlocks, "x y");
  EXPECT_EQ(params.data, "44332211");
  EXPECT_EQ(params.dsfid, "5d");
  EXPECT_EQ(params.afi, "12");
  EXPECT_EQ(params.dataCodingMode, "256");
  EXPECT_EQ(params.halfPower, 1);
  EXPECT_EQ(Perform("set power full"), 0);
  EXPECT_EQ(params.halfPower, 0);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

class Iso15693ScriptRunTest : public testing::ProtocolFixture {
 protected:
  // Runs each line in run mode; each must return 0, even when its command fails.
  void Run(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
      ASSERT_EQ(Handle15693Command(1, line, "", 0, reply), 0) << line;
    }
  }

  // A value no command here produces, so a test can tell when a command left the reply alone.
  std::string reply = "earlier reply";
};

// Data coding 4 gives the same power frame as coding 0 in the Set Protocol test, and the UID set
// by script goes out in the order written.
TEST_F(Iso15693ScriptRunTest, ReadSingleBlockGoesOutAsWrittenAndItsReplyStaysForTheChecks) {
  board.Answer("1820", "[0044332211]");
  Run({"set data_coding_mode 4", "set_protocol", "flag address 1", "set UID 78563412000007E0",
       "set first_block 05", "read_single_block"});
  EXPECT_THAT(board.Payloads(),
              ElementsAre("100121", "1000210100", "F000", "F1FF", "18202078563412000007E005"));
  EXPECT_EQ(reply, "[0044332211]");
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Expert mode opens the gate, so inventory runs without Set Protocol and sends the AFI frame.
TEST_F(Iso15693ScriptRunTest, InventoryWithAfi) {
  SetExpertModeFlag(1);
  Run({"flag AFI_is_present 1", "set AFI 12", "inventory"});
  EXPECT_THAT(board.Payloads(), ElementsAre("1414011200"));
}

// Set Protocol runs and sends its four frames, but with no coding chosen the coding stays -1 and
// the gate stays shut for the read.
TEST_F(Iso15693ScriptRunTest, SetProtocolWithoutCodingLeavesTheGateClosed) {
  Run({"set_protocol", "read_single_block"});
  // Coding -1 counts as "not 1 out of 4" in the ISO control value.
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000210101", "F000", "F1FF"));
  EXPECT_EQ(Coding15693(), -1);
  EXPECT_EQ(FileLog().back(), "Please, set Protocol");
  EXPECT_EQ(reply, "earlier reply");
}

// The UID check fails, so both boxes appear and nothing is sent, yet each line still returns 0 as
// Run requires.
TEST_F(Iso15693ScriptRunTest, AFailingCommandStillReturns0) {
  SetExpertModeFlag(1);
  Run({"flag address 1", "get_system_info"});
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Empty UID", "Send aborted"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_EQ(reply, "earlier reply");
}

}  // namespace
}  // namespace corvex
