// ISO 15693 requests: the payloads of every command, the field checks that stop them, the
// protocol gate, and what goes over the line for Set Protocol and Write Multiple Blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/hex_field.h"
#include "protocol_fixture.h"
#include "protocols/iso15693/requests.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A page-addressed UID, stored as it goes to the tag.
constexpr const char* kUid = "78563412000007E0";

// Parameters as Execute leaves them: UID and data byte-reversed, inventory set for command 0.
Iso15693Params PageParams(int index, int addressed = 0) {
  // Only command 0 gets the inventory flag; the address flag follows the second argument.
  Iso15693Params params;
  params.inventory = index == kInventory15693 ? 1 : 0;
  params.addressedOrOneSlot = addressed;
  params.uid = kUid;
  params.firstBlock = "0A";
  params.numberOfBlocks = "01";
  // Stored byte-reversed as 8877665544332211, so frames built from it carry the page bytes
  // 11223344 as 44332211.
  params.data = ReverseHexBytes("1122334455667788");
  params.dsfid = "5D";
  params.afi = "12";
  return params;
}

// One command index, its parameters and the exact frames it should produce, in order.
struct PayloadCase {
  const char* name;
  int index;
  Iso15693Params params;
  std::vector<std::string> payloads;
};

// gtest calls this to print a case, so failures and generated listings show the case's name
// instead of its raw bytes.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

Iso15693Params WithData(Iso15693Params params, const std::string& pageData) {
  params.data = ReverseHexBytes(pageData);
  return params;
}

Iso15693Params WithAfiPresent(Iso15693Params params) {
  params.selectOrAfi = 1;
  return params;
}

Iso15693Params WithBlock(Iso15693Params params, const std::string& block) {
  params.firstBlock = block;
  return params;
}

// The shell records the message boxes raised during each case, so a case can check that none
// appeared.
class Iso15693PayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(Iso15693PayloadTest, CarriesBoardCommandFlagsCodeAndFields) {
  const PayloadCase& c = GetParam();
  // nullopt means a field check failed; a value holds one frame per request, and only Write
  // Multiple Blocks gives more than one here.
  const auto payloads = Build15693Payloads(c.index, c.params);
  ASSERT_TRUE(payloads.has_value());
  EXPECT_THAT(*payloads, ElementsAreArray(c.payloads));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Each frame is a board command byte (14 for inventory, 18 for the rest), the request flags, the
// command code, then the UID when addressed and the command's fields; for example 1800230A01 is
// command 23 with first block 0A and count 01. Write Multiple Blocks sends one 21 frame per block,
// 0A then 0B, so count 01 means two blocks.
INSTANTIATE_TEST_SUITE_P(
    Commands, Iso15693PayloadTest,
    ::testing::Values(
        PayloadCase{"InventoryWithoutFlags", 0, PageParams(0), {"14040100"}},
        PayloadCase{"InventoryWithAfi", 0, WithAfiPresent(PageParams(0)), {"1414011200"}},
        PayloadCase{"InventoryOneSlotSendsNoUid", 0, PageParams(0, 1), {"14240100"}},
        PayloadCase{"ReadSingleBlockAddressed",
                    1,
                    WithBlock(PageParams(1, 1), "05"),
                    {"18202078563412000007E005"}},
        PayloadCase{"ReadSingleBlockUnaddressedLeavesOutTheUid", 1, PageParams(1), {"1800200A"}},
        PayloadCase{"WriteSingleBlockSendsTheDataReversed",
                    2,
                    WithData(PageParams(2), "11223344"),
                    {"1800210A44332211"}},
        PayloadCase{"LockBlock", 3, PageParams(3), {"1800220A"}},
        PayloadCase{"ReadMultipleBlocks", 4, PageParams(4), {"1800230A01"}},
        PayloadCase{"WriteMultipleBlocksOneFramePerBlockFirstBlockFirst",
                    5,
                    PageParams(5),
                    {"1800210A44332211", "1800210B88776655"}},
        PayloadCase{"WriteMultipleBlocksAddressed",
                    5,
                    PageParams(5, 1),
                    {"182021" + std::string(kUid) + "0A44332211",
                     "182021" + std::string(kUid) + "0B88776655"}},
        PayloadCase{"StayQuiet", 6, PageParams(6, 1), {"182002" + std::string(kUid)}},
        PayloadCase{"Select", 7, PageParams(7, 1), {"182025" + std::string(kUid)}},
        PayloadCase{"ResetToReady", 8, PageParams(8), {"180026"}},
        PayloadCase{"WriteAfi", 9, PageParams(9), {"18002712"}},
        PayloadCase{"LockAfi", 10, PageParams(10), {"180028"}},
        PayloadCase{"WriteDsfid", 11, PageParams(11), {"1800295D"}},
        PayloadCase{"LockDsfid", 12, PageParams(12), {"18002A"}},
        PayloadCase{"GetSystemInfo", 13, PageParams(13, 1), {"18202B" + std::string(kUid)}},
        PayloadCase{"GetMultipleBlockSecurityStatus", 14, PageParams(14), {"18002C0A01"}},
        PayloadCase{"WriteTwoBlocksFirstBlockFirst",
                    15,
                    PageParams(15, 1),
                    {"1820A207" + std::string(kUid) + "0A4433221188776655"}},
        PayloadCase{"LockTwoBlocks", 16, PageParams(16), {"1800A3070A"}}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

// Flags are OR'd bits: double sub-carrier 0x01, high data rate 0x02, inventory 0x04, select or AFI
// 0x10, addressed or one slot 0x20, option 0x40; with all six set the byte is 0x77, so 0x08 and
// 0x80 are never set.
TEST(RequestFlagsTest, EachParameterHasItsBitAnd0x08And0x80StayClear) {
  Iso15693Params params;
  EXPECT_EQ(RequestFlags15693(params), "00");
  params.doubleSubCarrier = 1;
  params.highDataRate = 1;
  params.option = 1;
  EXPECT_EQ(RequestFlags15693(params), "43");
  params = {};
  params.inventory = 1;
  params.selectOrAfi = 1;
  params.addressedOrOneSlot = 1;
  EXPECT_EQ(RequestFlags15693(params), "34");
}

// A command whose fields should fail the checks, with the boxes expected in order.
struct RefusedCase {
  const char* name;
  int index;
  Iso15693Params params;
  std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

Iso15693Params WithUid(Iso15693Params params, const std::string& uid) {
  params.uid = uid;
  return params;
}

Iso15693Params WithBlockCount(Iso15693Params params, const std::string& count) {
  params.numberOfBlocks = count;
  return params;
}

class Iso15693RefusedPayloadTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::RecordingShell shell;
};

// Every failing field gets its own box before the single Send aborted box, and no frames are
// returned.
TEST_P(Iso15693RefusedPayloadTest, ShowsTheFieldMessagesThenSendAborted) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(Build15693Payloads(c.index, c.params).has_value());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.messages));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Iso15693RefusedPayloadTest,
    ::testing::Values(
        RefusedCase{"EmptyUidWhenAddressed",
                    1,
                    WithUid(PageParams(1, 1), ""),
                    {"Empty UID", "Send aborted"}},
        RefusedCase{"OddUid",
                    1,
                    WithUid(PageParams(1, 1), "78563"),
                    {"Enter even number of characters in UID", "Send aborted"}},
        RefusedCase{
            "EveryFieldIsChecked",
            4,
            WithBlockCount(WithBlock(PageParams(4), "5"), "G1"),
            {"Short First Block Number", "Enter even number of characters in First Block Number",
             "Invalid characters in Number of Blocks", "Send aborted"}},
        RefusedCase{"InventoryAfiWhenPresent",
                    0,
                    [] {
                      // AFI is checked for inventory only when the AFI flag is set; an empty AFI
                      // fails both the empty and the length checks.
                      Iso15693Params p = WithAfiPresent(PageParams(0));
                      p.afi = "";
                      return p;
                    }(),
                    {"Empty AFI", "Short AFI", "Send aborted"}},
        RefusedCase{"WriteSingleBlockShortData",
                    2,
                    WithData(PageParams(2), "1122"),
                    {"Short Data", "Send aborted"}},
        RefusedCase{"WriteTwoBlocksLongData",
                    15,
                    WithData(PageParams(15), "112233445566778899"),
                    {"Long Data", "Send aborted"}},
        // Two blocks want 16 digits; the check names Data, and the UID is checked as well.
        RefusedCase{"WriteMultipleBlocksDataOfOneBlock",
                    5,
                    WithUid(WithData(PageParams(5, 1), "11223344"), ""),
                    {"Short Data", "Empty UID", "Send aborted"}},
        RefusedCase{"WriteMultipleBlocksHugeCount",
                    5,
                    WithBlockCount(PageParams(5), "FFFFFFFF"),
                    {"Short Data", "Send aborted"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The protocol state, the changed flag, the expert flag, and whether the gate should open.
struct GateCase {
  int protocolState;
  int changed;
  int expert;
  bool open;
};

class ProtocolGateTest : public ::testing::TestWithParam<GateCase> {
 protected:
  // The gate flags are global, so they are reset before and after each case to keep cases apart.
  ProtocolGateTest() { ResetProtocolGate(); }
  ~ProtocolGateTest() override { ResetProtocolGate(); }
};

TEST_P(ProtocolGateTest, OpensAfterSetUpUntilATabSwitchOrAlwaysForExperts) {
  const GateCase& c = GetParam();
  SetProtocolChangedFlag(c.changed);
  SetExpertModeFlag(c.expert);
  // The cases show the rule: expert mode opens the gate in any state; otherwise the state must not
  // be -1 and the changed flag must be clear.
  EXPECT_EQ(ProtocolGateOpen(c.protocolState), c.open);
}

INSTANTIATE_TEST_SUITE_P(States, ProtocolGateTest,
                         ::testing::Values(GateCase{-1, 0, 0, false}, GateCase{0, 1, 0, false},
                                           GateCase{0, 0, 0, true}, GateCase{1, 0, 0, true},
                                           GateCase{-1, 1, 1, true}));

using Iso15693SendTest = testing::ProtocolFixture;

// With no Set Protocol run the gate is shut: the command returns 1, writes only to the file log,
// shows no box, sends nothing and leaves the caller's reply untouched.
TEST_F(Iso15693SendTest, BeforeSetProtocolOnlyLogsAndSendsNothing) {
  std::string reply = "earlier reply";
  EXPECT_EQ(Send15693Command(kReadSingleBlock15693, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

// Set Protocol inputs and the power-and-coding frame they should produce.
struct SetUpCase {
  const char* name;
  int coding;
  int doubleSubCarrier;
  int highDataRate;
  int halfPower;
  const char* powerPayload;
};

void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.name; }

class Iso15693SetProtocolTest : public testing::ProtocolFixture,
                                public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(Iso15693SetProtocolTest, WritesIsoControlThenPowerAndCodingThenResetsTheSwitches) {
  const SetUpCase& c = GetParam();
  Params15693().doubleSubCarrier = c.doubleSubCarrier;
  Params15693().highDataRate = c.highDataRate;
  Params15693().halfPower = c.halfPower;
  SetProtocolChangedFlag(1);
  // Set Protocol writes the ISO control frame 100121 first, then the power-and-coding frame, then
  // F000 and F1FF; it stores the coding and clears the changed flag, which is what opens the gate
  // for later commands.
  EXPECT_EQ(SetProtocol15693(c.coding), 0);
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", c.powerPayload, "F000", "F1FF"));
  EXPECT_EQ(Coding15693(), c.coding);
  EXPECT_EQ(ProtocolChangedFlag(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Iso15693SetProtocolTest,
    ::testing::Values(SetUpCase{"OneOutOf4FullPower", 0, 0, 0, 0, "1000210100"},
                      SetUpCase{"OneOutOf256HalfPowerAllFlags", 1, 1, 1, 1, "1000310107"}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return info.param.name; });

// The read frame starts with 1820, so the board answers it with the prepared reply, which reaches
// the caller unchanged.
TEST_F(Iso15693SendTest, AfterSetProtocolTheCommandGoesOutAndItsReplyComesBack) {
  ASSERT_EQ(SetProtocol15693(0), 0);
  board.Answer("1820", "[0044332211]");
  Params15693() = PageParams(kReadSingleBlock15693, 1);
  std::string reply;
  EXPECT_EQ(Send15693Command(kReadSingleBlock15693, reply), 0);
  EXPECT_EQ(reply, "[0044332211]");
  EXPECT_EQ(board.Payloads().back(), "18202078563412000007E00A");
}

// Expert mode opens the gate without Set Protocol. Each block frame gets its own answer and only
// the last, [01], reaches the caller; the call still returns 0 although that answer has its error
// flag set.
TEST_F(Iso15693SendTest, WriteMultipleBlocksKeepsTheLastBlocksReply) {
  SetExpertModeFlag(1);
  board.Answer("1800210A", "[00]");
  board.Answer("1800210B", "[01]");
  Params15693() = PageParams(kWriteMultipleBlocks15693);
  std::string reply;
  EXPECT_EQ(Send15693Command(kWriteMultipleBlocks15693, reply), 0);
  EXPECT_THAT(board.Payloads(), ElementsAre("1800210A44332211", "1800210B88776655"));
  EXPECT_EQ(reply, "[01]");
}

// Twelve digits fall short of the sixteen that two blocks need, so the check fails before any
// block frame goes out.
TEST_F(Iso15693SendTest, AFailedFieldCheckSendsNoBlockAtAll) {
  SetExpertModeFlag(1);
  Params15693() = WithData(PageParams(kWriteMultipleBlocks15693), "112233445566");
  std::string reply;
  EXPECT_EQ(Send15693Command(kWriteMultipleBlocks15693, reply), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Short Data", "Send aborted"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

// An empty port name makes the send itself fail; the first refused frame ends the command with 1,
// and only the port box appears, without Send aborted.
TEST_F(Iso15693SendTest, ARefusedSendEndsTheCommand) {
  SetExpertModeFlag(1);
  detail::StorePortName("");
  Params15693() = PageParams(kWriteMultipleBlocks15693);
  std::string reply;
  EXPECT_EQ(Send15693Command(kWriteMultipleBlocks15693, reply), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Select serial port"));
}

}  // namespace
}  // namespace corvex
