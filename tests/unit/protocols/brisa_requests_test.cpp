// Brisa requests: the payload of every command, the field checks that stop one, the protocol
// gate, and what goes over the line for Set Protocol and a command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/brisa/requests.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Builds the parameters every case starts from: a four-byte SID, block number "05", and by default
// a block size of "4" with exactly four bytes of data, so a Put Block with no arguments passes the
// length checks. addressed and info are the two values most cases turn.
BrisaParams Params(int addressed = 0, int info = 0, std::string blockSize = "4",
                   std::string data = "00112233") {
  BrisaParams params;
  params.sid = "1A2B3C4D";
  params.blockSize = std::move(blockSize);
  params.blockNumber = "05";
  params.data = std::move(data);
  params.addressed = addressed;
  params.info = info;
  return params;
}

// One row of the payload table: the command index handed to BuildBrisaPayload, its parameters, and
// the exact hex text the board must receive.
struct PayloadCase {
  const char* name;
  int index;
  BrisaParams params;
  std::string payload;
};

// gtest prints a parameter through PrintTo when a case fails; printing only the name keeps the
// whole BrisaParams out of the failure text.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class BrisaPayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  // Collects the message boxes raised while a payload is built; a payload that passes its checks
  // must raise none.
  testing::RecordingShell shell;
};

TEST_P(BrisaPayloadTest, CarriesBoardCommandRequestWordAndFields) {
  const auto payload = BuildBrisaPayload(GetParam().index, GetParam().params);
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(*payload, GetParam().payload);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// The rows show how the flags reach the wire: info turns the last byte of the poll from 00 to 80,
// and addressed adds 02 to the byte before it (5000 becomes 5280). For the commands starting 1800,
// addressed adds 02 to the command byte (18 to 1a, 08 to 0a, 58 to 5a) and inserts the SID right
// after it, before the block number and the data.
INSTANTIATE_TEST_SUITE_P(
    Commands, BrisaPayloadTest,
    ::testing::Values(
        PayloadCase{"SidPoll", brisa::kSidPoll, Params(), "34005000"},
        PayloadCase{"SidPollWithInfo", brisa::kSidPoll, Params(0, 1), "34005080"},
        // The addressed bit, but no SID: a poll cannot name the tag it looks for.
        PayloadCase{"SidPollAddressed", brisa::kSidPoll, Params(1, 1), "34005280"},
        PayloadCase{"GetVersion", brisa::kGetVersion, Params(), "180018"},
        PayloadCase{"GetVersionAddressed", brisa::kGetVersion, Params(1), "18001a1A2B3C4D"},
        PayloadCase{"GetBlock", brisa::kGetBlock, Params(), "18000805"},
        PayloadCase{"GetBlockAddressed", brisa::kGetBlock, Params(1), "18000a1A2B3C4D05"},
        PayloadCase{"PutBlock", brisa::kPutBlock, Params(), "1800280500112233"},
        PayloadCase{"PutBlockLockAddressed", brisa::kPutBlockLock, Params(1),
                    "18003a1A2B3C4D0500112233"},
        PayloadCase{"LockBlock", brisa::kLockBlock, Params(), "18004005"},
        PayloadCase{"Quiet", brisa::kQuiet, Params(), "180058"},
        PayloadCase{"QuietAddressed", brisa::kQuiet, Params(1), "18005a1A2B3C4D"},
        // The block size is a hexadecimal number; empty or unreadable, it counts as 1.
        PayloadCase{"EmptyBlockSizeWantsOneByte", brisa::kPutBlock, Params(0, 0, "", "A5"),
                    "18002805A5"},
        PayloadCase{"UnreadableBlockSizeWantsOneByte", brisa::kPutBlock, Params(0, 0, "zz", "A5"),
                    "18002805A5"},
        PayloadCase{"HexBlockSize", brisa::kPutBlock, Params(0, 0, "0A", "00112233445566778899"),
                    "1800280500112233445566778899"}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

// One refusal: the field messages expected in order, always ending with "Send aborted", for a call
// that returns no payload.
struct RefusedCase {
  const char* name;
  int index;
  BrisaParams params;
  std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class BrisaRefusedTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(BrisaRefusedTest, ShowsTheFieldMessagesThenSendAborted) {
  // BuildBrisaPayload reports every failing field before giving up, so the expected list holds all
  // the messages and not only the first.
  EXPECT_FALSE(BuildBrisaPayload(GetParam().index, GetParam().params).has_value());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(GetParam().messages));
}

// Copies the parameters and clears only the SID, so a case can reach the SID checks while the
// other fields stay valid.
BrisaParams WithoutSid(BrisaParams params) {
  params.sid = "";
  return params;
}

// Replaces only the block number on a copy, leaving the caller's parameters untouched.
BrisaParams WithBlockNumber(BrisaParams params, std::string block) {
  params.blockNumber = std::move(block);
  return params;
}

// The block size fixes how long the data must be: "4" wants eight hex digits, so sixteen give Long
// Data; an empty size counts as 1, so two bytes are too many; "FFFFFFFF" asks for far more than
// one byte, so A5 gives Short Data. In the last row the one-digit block number gives both the
// short and the odd-length message, and "0011GG" is three bytes against a size of 2 and holds
// letters that are not hex.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrisaRefusedTest,
    ::testing::Values(RefusedCase{"DataOfTwoBlocks",
                                  brisa::kPutBlock,
                                  Params(0, 0, "4", "0011223344556677"),
                                  {"Long Data", "Send aborted"}},
                      RefusedCase{"EmptyBlockSizeRefusesTwoBytes",
                                  brisa::kPutBlockLock,
                                  Params(0, 0, "", "A5A5"),
                                  {"Long Data", "Send aborted"}},
                      RefusedCase{"HugeBlockSize",
                                  brisa::kPutBlock,
                                  Params(0, 0, "FFFFFFFF", "A5"),
                                  {"Short Data", "Send aborted"}},
                      RefusedCase{"AddressedWithoutSid",
                                  brisa::kGetVersion,
                                  WithoutSid(Params(1)),
                                  {"Empty SID", "Short SID", "Send aborted"}},
                      RefusedCase{
                          "EveryFieldIsChecked",
                          brisa::kPutBlock,
                          WithBlockNumber(Params(0, 0, "2", "0011GG"), "5"),
                          {"Short Block Number", "Enter even number of characters in Block Number",
                           "Long Data", "Invalid characters in Data", "Send aborted"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// With addressed left at 0 the SID is never checked, so the empty SID neither stops the payload
// nor raises a box; comparing the optional to a string requires it to hold that value.
TEST(BrisaPayloadTest, UnaddressedCommandsIgnoreAMissingSid) {
  testing::RecordingShell shell;
  EXPECT_EQ(BuildBrisaPayload(brisa::kGetBlock, WithoutSid(Params())), "18000805");
  EXPECT_THAT(shell.boxes, IsEmpty());
}

using BrisaSendTest = testing::ProtocolFixture;

TEST_F(BrisaSendTest, BeforeSetProtocolOnlyLogsAndSendsNothing) {
  std::string reply = "earlier reply";
  // Without Set Protocol the send returns 1, leaves the reply as it was, and writes only a log
  // line with no message box.
  EXPECT_EQ(SendBrisaCommand(brisa::kSidPoll, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

TEST_F(BrisaSendTest, SetProtocolSelectsBrisaAtThePowerSetThenTheCommandsGoOut) {
  // halfPower is set before SetProtocolBrisa because the protocol selection carries it: the second
  // payload here is "1000310113", against "1000210113" at full power in the script tests.
  ParamsBrisa().halfPower = 1;
  EXPECT_EQ(SetProtocolBrisa(), 0);
  EXPECT_EQ(ProtocolChangedFlag(), 0);
  // The fake board answers the poll, whose payload starts with 34, with the SID in brackets.
  board.Answer("34", "[1A2B3C4D]");
  std::string reply;
  EXPECT_EQ(SendBrisaCommand(brisa::kSidPoll, reply), 0);
  EXPECT_EQ(reply, "[1A2B3C4D]");
  // Set Protocol sends four payloads of its own, so the poll is the fifth.
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000310113", "F000", "F1FF", "34005000"));

  // A page's Set Protocol since then closes the gate again.
  SetProtocolChangedFlag(1);
  // The gate is closed again: the send returns 1 and the payload count stays at five.
  EXPECT_EQ(SendBrisaCommand(brisa::kSidPoll, reply), 1);
  EXPECT_EQ(board.Payloads().size(), 5U);
}

TEST_F(BrisaSendTest, ARefusedFieldSendsNothing) {
  SetExpertModeFlag(1);
  // Only the block number is emptied. Set Protocol never ran, yet the refusal comes from the field
  // checks, empty and short, and the earlier reply is kept.
  ParamsBrisa() = WithBlockNumber(Params(), "");
  std::string reply = "earlier reply";
  EXPECT_EQ(SendBrisaCommand(brisa::kGetBlock, reply), 1);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Empty Block Number", "Short Block Number", "Send aborted"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
  EXPECT_EQ(reply, "earlier reply");
}

}  // namespace
}  // namespace corvex
