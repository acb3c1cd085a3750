// EPC requests: the payload of every command, the field checks that stop one, the protocol gate,
// and the Destroy password, which reaches the board but no log line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/epc/requests.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// An EPC ID of twelve bytes and a password of three bytes, six hex digits.
constexpr const char* kEpcId = "3005FB63AC1F3681EC880468";
constexpr const char* kPassword = "A1B2C3";

// Every case starts from these fields. Only the slot count is an argument, because the Begin Round
// rows vary it.
EpcParams Params(std::string slots = "4") {
  EpcParams params;
  params.epcId = kEpcId;
  params.numberOfSlots = std::move(slots);
  params.password = kPassword;
  params.blockNumber = "03";
  params.data = "A5";
  return params;
}

// One row: the command index, its parameters, and the exact text the payload must hold.
struct PayloadCase {
  const char* name;
  int index;
  EpcParams params;
  std::string payload;
};

// A failing case prints only its name.
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class EpcPayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(EpcPayloadTest, CarriesBoardCommandCommandWordAndFields) {
  const auto payload = BuildEPCPayload(GetParam().index, GetParam().params);
  ASSERT_TRUE(payload.has_value());
  // The payload carries the text to send and an optional secret span; none of these commands marks
  // a secret.
  EXPECT_EQ(payload->text, GetParam().payload);
  EXPECT_FALSE(payload->secret.has_value());
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Begin Round turns the slot count into one byte: "0" gives 00, "4" gives 01, and an empty count
// gives 01 like "4". Block Write puts block number 03 and then data A5 after 180001.
INSTANTIATE_TEST_SUITE_P(
    Commands, EpcPayloadTest,
    ::testing::Values(PayloadCase{"BeginRoundOneSlot", epc::kBeginRound, Params("0"), "5400"},
                      PayloadCase{"BeginRoundFourSlots", epc::kBeginRound, Params("4"), "5401"},
                      PayloadCase{"BeginRoundNothingSetYet", epc::kBeginRound, Params(""), "5401"},
                      PayloadCase{"CompleteReset", epc::kCompleteReset, Params(), "180012"},
                      PayloadCase{"BlockWrite", epc::kBlockWrite, Params(), "18000103A5"},
                      PayloadCase{"LockBlock", epc::kLockBlock, Params(), "18002003"},
                      PayloadCase{"LockWholeMemory", epc::kLockWholeMemory, Params(), "180021"}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

// The secret's offset and length must pick out exactly the password, the last six characters after
// 180002 and the EPC ID.
TEST(EpcDestroyTest, CarriesIdAndPasswordAndMarksThePasswordSecret) {
  testing::RecordingShell shell;
  const auto payload = BuildEPCPayload(epc::kDestroy, Params());
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->text, std::string("180002") + kEpcId + kPassword);
  ASSERT_TRUE(payload->secret.has_value());
  EXPECT_EQ(payload->text.substr(payload->secret->offset, payload->secret->length), kPassword);
}

struct RefusedCase {
  const char* name;
  int index;
  EpcParams params;
  std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class EpcRefusedTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(EpcRefusedTest, ShowsTheFieldMessagesThenSendAborted) {
  EXPECT_FALSE(BuildEPCPayload(GetParam().index, GetParam().params).has_value());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(GetParam().messages));
}

// Copies the defaults and changes one string field through a member pointer, so each refusal
// isolates one field.
EpcParams With(std::string EpcParams::*field, std::string value) {
  EpcParams params = Params();
  params.*field = std::move(value);
  return params;
}

// Block Write takes one byte of data, so "A5A5" is Long Data. A missing block number gives both
// empty and short messages. The EPC ID raises an empty message or an odd-length message but no
// short one for five digits, while the password raises Empty and Short when missing, and Short
// with the odd-length message at five digits.
INSTANTIATE_TEST_SUITE_P(
    Fields, EpcRefusedTest,
    ::testing::Values(RefusedCase{"BlockWriteOfTwoBytes",
                                  epc::kBlockWrite,
                                  With(&EpcParams::data, "A5A5"),
                                  {"Long Data", "Send aborted"}},
                      RefusedCase{"LockBlockWithoutBlockNumber",
                                  epc::kLockBlock,
                                  With(&EpcParams::blockNumber, ""),
                                  {"Empty Block Number", "Short Block Number", "Send aborted"}},
                      RefusedCase{"DestroyWithoutEpcId",
                                  epc::kDestroy,
                                  With(&EpcParams::epcId, ""),
                                  {"Empty EPC ID", "Send aborted"}},
                      RefusedCase{"DestroyWithOddEpcId",
                                  epc::kDestroy,
                                  With(&EpcParams::epcId, "3005F"),
                                  {"Enter even number of characters in EPC ID", "Send aborted"}},
                      RefusedCase{"DestroyWithFivePasswordDigits",
                                  epc::kDestroy,
                                  With(&EpcParams::password, "A1B2C"),
                                  {"Short Password", "Enter even number of characters in Password",
                                   "Send aborted"}},
                      RefusedCase{"DestroyWithoutPassword",
                                  epc::kDestroy,
                                  With(&EpcParams::password, ""),
                                  {"Empty Password", "Short Password", "Send aborted"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

using EpcSendTest = testing::ProtocolFixture;

TEST_F(EpcSendTest, BeforeSetProtocolOnlyLogsAndSendsNothing) {
  std::string reply = "earlier reply";
  // Before Set Protocol the send returns 1, keeps the earlier reply, and only logs.
  EXPECT_EQ(SendEPCCommand(epc::kBeginRound, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

TEST_F(EpcSendTest, SetProtocolSelectsEpcAtThePowerSetThenTheCommandsGoOut) {
  // SetProtocolEPC needs no parameters. They are set afterwards and read when the command goes
  // out, so Begin Round uses four slots and sends 5401.
  EXPECT_EQ(SetProtocolEPC(), 0);
  EXPECT_EQ(ProtocolChangedFlag(), 0);
  board.Answer("54", "[][3005FB63AC1F3681EC880468][][]");
  ParamsEPC() = Params();
  std::string reply;
  EXPECT_EQ(SendEPCCommand(epc::kBeginRound, reply), 0);
  EXPECT_EQ(reply, "[][3005FB63AC1F3681EC880468][][]");
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000210114", "F000", "F1FF", "5401"));
}

// A board that echoes what it receives sends the password back in its reply.
TEST_F(EpcSendTest, DestroyShowsThePasswordOnlyAsAsterisksYetSendsIt) {
  SetExpertModeFlag(1);
  const std::string payload = std::string("180002") + kEpcId + kPassword;
  // The fake board answers the Destroy payload with that payload's frame echoed back, then "[00]".
  board.Answer("180002", BuildFrame(payload) + "\r\n[00]\r\n");
  ParamsEPC() = Params();
  std::string reply;
  // The board receives the password in clear, and the reply is returned unmasked, so it holds the
  // password too.
  EXPECT_EQ(SendEPCCommand(epc::kDestroy, reply), 0);
  EXPECT_THAT(board.Payloads(), ElementsAre(payload));
  EXPECT_THAT(reply, HasSubstr(kPassword));

  // The logged payload keeps its length, each password character turned into an asterisk.
  const std::string masked = std::string("180002") + kEpcId + "******";
  // The whole log file in the fixture's directory is read, so the password must be absent from all
  // of it, not only from the frame lines.
  const std::string log = dir.ReadFile(std::string(kLogFileName));
  EXPECT_THAT(log, Not(HasSubstr(kPassword)));
  // Both the sent frame and the echoed frame are logged masked, with "COM5" between them, followed
  // by "[00]" and an empty line.
  EXPECT_THAT(FileLog(), ElementsAre("--> " + BuildFrame(masked), "COM5",
                                     "<-- " + BuildFrame(masked), "[00]", ""));
  // The log pane on screen must not show the password either.
  EXPECT_THAT(LogPaneText(), Not(HasSubstr(kPassword)));
}

}  // namespace
}  // namespace corvex
