// ISO 14443B requests: the payload of every command, the checks that stop them, and what Set
// Protocol writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/iso14443b/requests.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using namespace iso14443b;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// As the page fills the parameters: TR0 1, TR1 2, EOF on, SOF off, PCD to PICC 1, PICC to PCD
// 2, Max Frame 8, an ISO 14443-4 card, CID 0.
Iso14443BParams PageParams() {
  Iso14443BParams params;
  params.pupi = "11223344";
  params.maxFrame = "8";
  params.protocolType = "14443-4 compliant";
  params.tr0 = "1";
  params.tr1 = "2";
  params.eof = 1;
  params.sof = 0;
  params.pcdToPicc = "1";
  params.piccToPcd = "2";
  params.cid = "0";
  return params;
}

// Returns PageParams with one field replaced through the member pointer, so a case differs from
// the page's values in that field alone.
template <class Member, class Value>
Iso14443BParams With(Member member, Value value) {
  Iso14443BParams params = PageParams();
  params.*member = value;
  return params;
}

struct PayloadCase {
  const char* name;
  int index;
  Iso14443BParams params;
  const char* payload;
};

void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class Iso14443bPayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(Iso14443bPayloadTest, IsTheFirmwareCommandAndItsFields) {
  const PayloadCase& c = GetParam();
  EXPECT_EQ(Build14443BPayload(c.index, c.params), c.payload);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Request and WakeUp need no field, so empty parameters suffice. In ATTRIB, Param 1 holds TR0 in
// bits 7-6, TR1 in bits 5-4, EOF in bit 3 and SOF in bit 2, so the page's values give 68. Param 2
// holds PCD to PICC in bits 7-6 and PICC to PCD in bits 5-4, with Max Frame in the low digit.
// Param 3 is 01 for a 14443-4 card, and the CID is padded to two digits. In the third case, TR0 7
// keeps 3, giving e4; e and 5 keep 2 and 1, giving 9F.
INSTANTIATE_TEST_SUITE_P(
    Commands, Iso14443bPayloadTest,
    ::testing::Values(
        PayloadCase{"Request", kRequest, {}, "B004"}, PayloadCase{"WakeUp", kWakeUp, {}, "B104"},
        // ATTRIB: PUPI, Param 1 (TR0, TR1, EOF, SOF), Param 2 (bit rates, Max Frame), Param 3
        // (protocol type), Param 4 (CID).
        PayloadCase{"Attrib", kAttrib, PageParams(), "181D1122334468680100"},
        PayloadCase{"AttribOfACardWithoutIso14443Part4", kAttrib,
                    With(&Iso14443BParams::protocolType, std::string("not 14443-4 compliant")),
                    "181D1122334468680000"},
        PayloadCase{"AttribSofAndBitsBeyondTheTwoKept", kAttrib,
                    [] {
                      Iso14443BParams params = PageParams();
                      params.sof = 1;
                      params.eof = 0;
                      params.tr0 = "7";
                      params.pcdToPicc = "e";
                      params.piccToPcd = "5";
                      params.cid = "a";
                      params.maxFrame = "F";
                      return params;
                    }(),
                    "181D11223344e49F010a"},
        PayloadCase{"Halt", kHalt, PageParams(), "185011223344"}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  int index;
  Iso14443BParams params;
  std::vector<std::string> messages;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class Iso14443bRefusedPayloadTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  testing::RecordingShell shell;
};

// Every refused field raises its own box before "Send aborted", and nothing is built.
TEST_P(Iso14443bRefusedPayloadTest, ShowsTheFieldMessagesThenSendAborted) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(Build14443BPayload(c.index, c.params).has_value());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.messages));
}

// Fields are checked in the order PUPI, Max Frame, CID: a 9-digit PUPI is both long and odd, "10"
// is a long Max Frame, and an empty CID is both empty and short.
INSTANTIATE_TEST_SUITE_P(
    Fields, Iso14443bRefusedPayloadTest,
    ::testing::Values(RefusedCase{"HaltWithoutPupi",
                                  kHalt,
                                  With(&Iso14443BParams::pupi, std::string()),
                                  {"Empty PUPI", "Short PUPI", "Send aborted"}},
                      RefusedCase{"AttribEveryFieldChecked",
                                  kAttrib,
                                  [] {
                                    Iso14443BParams params = PageParams();
                                    params.pupi = "112233445";
                                    params.maxFrame = "10";
                                    params.cid = "";
                                    return params;
                                  }(),
                                  {"Long PUPI", "Enter even number of characters in PUPI",
                                   "Long Max Frame", "Empty CID", "Short CID", "Send aborted"}},
                      // A bit rate or delay that is no number has no message of its own.
                      RefusedCase{"AttribUnreadableTr0",
                                  kAttrib,
                                  With(&Iso14443BParams::tr0, std::string("x")),
                                  {"Send aborted"}},
                      RefusedCase{"AttribEmptyPiccToPcd",
                                  kAttrib,
                                  With(&Iso14443BParams::piccToPcd, std::string()),
                                  {"Send aborted"}},
                      // What a Request that found nothing leaves in Max Frame.
                      RefusedCase{"AttribBlankMaxFrame",
                                  kAttrib,
                                  With(&Iso14443BParams::maxFrame, std::string(" ")),
                                  {"Invalid characters in Max Frame", "Send aborted"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

using Iso14443BSendTest = testing::ProtocolFixture;

// The first send comes before Set Protocol: it fails with 1, keeps reply and only logs. After Set
// Protocol with half power, the chip is written with "100031010C", and Request "B004" gets the
// board's answer.
TEST_F(Iso14443BSendTest, SetProtocolWritesTheChipForTypeBAndOpensTheGate) {
  std::string reply = "earlier reply";
  EXPECT_EQ(Send14443BCommand(kRequest, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  Params14443B().halfPower = 1;
  EXPECT_EQ(SetProtocol14443B(), 0);
  EXPECT_EQ(ProtocolState14443B(), 1);
  board.Answer("B0", "[501122334400000001008111]");
  EXPECT_EQ(Send14443BCommand(kRequest, reply), 0);
  EXPECT_EQ(reply, "[501122334400000001008111]");
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "100031010C", "F000", "F1FF", "B004"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// Uses no fixture and resets the state itself. After the reset, Max Frame is "8" and protocol type
// "1", while PUPI and TR0 are empty.
TEST(Iso14443BParamsTest, StartAsThePageShowsMaxFrameAndProtocolType) {
  ResetIso14443BState();
  EXPECT_EQ(Params14443B().maxFrame, "8");
  EXPECT_EQ(Params14443B().protocolType, "1");
  EXPECT_EQ(Params14443B().pupi, "");
  EXPECT_EQ(Params14443B().tr0, "");
}

}  // namespace
}  // namespace corvex
