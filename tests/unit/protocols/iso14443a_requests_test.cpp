// ISO 14443A requests: the payload of every command, the checks that stop them, and what Set
// Protocol writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/iso14443a/requests.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using namespace iso14443a;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Display and raw pairs as Anticollision lists them; Select may only use a display form listed
// here.
const std::vector<UidEntry> kTable = {{"11223344", "1122334444"},
                                      {"04A1B2C3D4E5F6", "04A1B29FC3D4E5F604"}};

// The defaults give a valid payload for every command, so each case changes only the fields it is
// about.
Iso14443AParams Params(std::string uid = "04A1B2C3D4E5F6", std::string fsdi = "8",
                       std::string cid = "3", std::string dr = "1", std::string ds = "2") {
  Iso14443AParams params;
  params.uid = std::move(uid);
  params.fsdi = std::move(fsdi);
  params.cid = std::move(cid);
  params.dr = std::move(dr);
  params.ds = std::move(ds);
  return params;
}

struct PayloadCase {
  const char* name;
  int index;
  Iso14443AParams params;
  const char* payload;
};

void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class Iso14443aPayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  testing::RecordingShell shell;
};

// A payload that is built raises no box.
TEST_P(Iso14443aPayloadTest, IsTheFirmwareCommandAndItsFields) {
  const PayloadCase& c = GetParam();
  EXPECT_EQ(Build14443APayload(c.index, c.params, kTable), c.payload);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// RATS is "18E0" followed by the FSDI and CID digits as typed, so 8 and 3 give "83". PPS is "18D"
// followed by the CID, "11" and PPS1. With DS 2 and DR 1, PPS1 is 2<<2 | 1, which is 09. With DS F
// and DR 7, each cut to two bits, it is 3<<2 | 3, which is 0F.
INSTANTIATE_TEST_SUITE_P(
    Commands, Iso14443aPayloadTest,
    ::testing::Values(
        PayloadCase{"Anticollision", kAnticollision, Params(), "A001"},
        // Select sends the UID as the card sent it, check bytes included.
        PayloadCase{"SelectSevenByteUid", kSelect, Params(), "A204A1B29FC3D4E5F604"},
        PayloadCase{"SelectFourByteUid", kSelect, Params("11223344"), "A21122334444"},
        PayloadCase{"Hlta", kHlta, Params(), "185000"},
        PayloadCase{"Deselect", kDeselect, Params(), "18C0"},
        PayloadCase{"Rats", kRats, Params(), "18E083"},
        PayloadCase{"RatsLowerCaseDigitsAsTyped", kRats, Params("", "a", "b"), "18E0ab"},
        // PPS1: DS above DR, two bits each.
        PayloadCase{"Pps", kPps, Params(), "18D31109"},
        PayloadCase{"PpsKeepsTwoBitsOfEach", kPps, Params("", "", "0", "7", "F"), "18D0110F"}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  int index;
  Iso14443AParams params;
  std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Carries its own shell so that the boxes raised while building are recorded.
class Iso14443aRefusedPayloadTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(Iso14443aRefusedPayloadTest, ShowsTheFieldMessagesThenSendAborted) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(Build14443APayload(c.index, c.params, kTable).has_value());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.messages));
}

// Select of a UID that is not in the table, or of a raw form, shows only "Send aborted". RATS and
// PPS report each bad field before the abort: "10" is a long FSDI, an empty field is both empty
// and short, and "G" is an invalid CID character, reported as FCID. DS "x" and an empty DR abort
// with no message of their own.
INSTANTIATE_TEST_SUITE_P(
    Fields, Iso14443aRefusedPayloadTest,
    ::testing::Values(
        // Only a UID the last Anticollision listed can be selected.
        RefusedCase{"SelectOfAnUnlistedUid", kSelect, Params("1122334455"), {"Send aborted"}},
        RefusedCase{"SelectOfTheRawForm", kSelect, Params("1122334444"), {"Send aborted"}},
        RefusedCase{"RatsTwoDigitFsdi", kRats, Params("", "10"), {"Long FSDI", "Send aborted"}},
        RefusedCase{"RatsEveryFieldChecked",
                    kRats,
                    Params("", "", "G"),
                    {"Empty FSDI", "Short FSDI", "Invalid characters in FCID", "Send aborted"}},
        RefusedCase{
            "PpsEmptyCid", kPps, Params("", "", ""), {"Empty FCID", "Short FCID", "Send aborted"}},
        // A divisor that is no number has no message of its own.
        RefusedCase{"PpsUnreadableDs", kPps, Params("", "", "0", "1", "x"), {"Send aborted"}},
        RefusedCase{"PpsEmptyDr", kPps, Params("", "", "0", "", "1"), {"Send aborted"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

using Iso14443ASendTest = testing::ProtocolFixture;

// Without Set Protocol nothing reaches the board or the shell; the refusal appears only in the
// file log.
TEST_F(Iso14443ASendTest, BeforeSetProtocolOnlyLogsAndSendsNothing) {
  std::string reply = "earlier reply";
  EXPECT_EQ(Send14443ACommand(kAnticollision, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

// Set Protocol sets the protocol state to 1 and can be repeated; each call writes four payloads.
// Half power writes "1000310109" and full power "1000210109", so only the digit after "1000"
// follows halfPower.
TEST_F(Iso14443ASendTest, SetProtocolWritesTheChipForTypeAAndOpensTheGate) {
  Params14443A().halfPower = 1;
  EXPECT_EQ(SetProtocol14443A(), 0);
  EXPECT_EQ(ProtocolState14443A(), 1);
  Params14443A().halfPower = 0;
  EXPECT_EQ(SetProtocol14443A(), 0);
  board.Answer("A001", "[1122334444]");
  std::string reply;
  EXPECT_EQ(Send14443ACommand(kAnticollision, reply), 0);
  EXPECT_EQ(reply, "[1122334444]");
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000310109", "F000", "F1FF", "100121",
                                            "1000210109", "F000", "F1FF", "A001"));
}

// The UID "11223344" is looked up in the table given to SetUidTable14443A, and its raw form
// "1122334444" is what Select sends.
TEST_F(Iso14443ASendTest, SelectLooksItsUidUpInThePagesTable) {
  SetUidTable14443A(kTable);
  Params14443A().uid = "11223344";
  ASSERT_EQ(SetProtocol14443A(), 0);
  std::string reply;
  EXPECT_EQ(Send14443ACommand(kSelect, reply), 0);
  EXPECT_EQ(board.Payloads().back(), "A21122334444");
}

}  // namespace
}  // namespace corvex
