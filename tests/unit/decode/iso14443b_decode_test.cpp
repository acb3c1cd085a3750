/*
 * Tests the ISO 14443B decoder on payloads made by Build14443BPayload. The exchange table checks
 * REQB, WUPB, ATTRIB and HLTB requests along with their answers. A reply table covers counts of
 * empty slots and collisions and answers that are too short. Further tests read the ATTRIB
 * parameter bytes bit by bit, check that other sides' payloads are rejected, and check the
 * ISO-control codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decoders.h"
#include "exchange_case.h"
#include "protocols/iso14443b/requests.h"

namespace corvex::decode {
namespace {

const CommandDecoder& Decoder() { return Iso14443bDecoder(); }

// The payload the module builds for `command` with an ATTRIB's parameters filled in.
std::string Built(int command) {
  Iso14443BParams params;
  params.pupi = "11223344";
  params.tr0 = "1";
  params.tr1 = "2";
  params.eof = 1;
  params.pcdToPicc = "1";
  params.piccToPcd = "2";
  params.cid = "3";
  return Build14443BPayload(command, params).value();
}

const std::string kPassThrough = "18 request pass-through";

// An ATQB of "50" followed by 11 bytes splits into the PUPI 11223344, application data 00000001
// (AFI 00, CRC_B 0000, applications 01) and protocol info 008111. Byte 81 gives max frame 8 and
// protocol type 1; byte 11 gives FWI 1, ADC 0 and FO 1.
const std::vector<Field> kFirstAtqb = {
    {"PUPI", "11223344"},
    {"application data", "00000001"},
    {"AFI", "00"},
    {"CRC_B(AID)", "0000"},
    {"applications", "01"},
    {"protocol info", "008111"},
    {"bit rates", "00 (106 kbit/s only)"},
    {"max frame size", "8 (256 bytes)"},
    {"protocol type", "1 (14443-4 compliant)"},
    {"FWI", "1 (FWT ~ 604 us)"},
    {"ADC", "0 (proprietary)"},
    {"FO", "1 (CID)"},
};

const std::vector<Field> kSecondAtqb = {
    {"PUPI", "A1B2C3D4"},
    {"application data", "12ABCD02"},
    {"AFI", "12"},
    {"CRC_B(AID)", "ABCD"},
    {"applications", "02"},
    {"protocol info", "917084"},
    {"bit rates", "91 (same both ways, PICC to PCD 212 kbit/s, PCD to PICC 212 kbit/s)"},
    {"max frame size", "7 (128 bytes)"},
    {"protocol type", "0 (not 14443-4 compliant)"},
    {"FWI", "8 (FWT ~ 77.3 ms)"},
    {"ADC", "1 (7.9.3)"},
    {"FO", "0"},
};

// Takes the first list by value, so the shared constants are left unchanged.
std::vector<Field> Joined(std::vector<Field> first, const std::vector<Field>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<ExchangeCase> Exchanges() {
  using namespace iso14443b;
  // Param 1 byte 68 is 01 10 1 0: TR0 1, TR1 2, EOF not required, SOF required. Param 2 byte 68 is
  // 01 10 1000: PCD to PICC code 1 (212 kbit/s), PICC to PCD code 2 (424 kbit/s), max frame 8. The
  // ATTRIB answer 03 gives MBLI 0 from its high digit and CID 3 from its low digit.
  return {
      {"REQB",
       Built(kRequest),
       "ISO 14443B REQB",
       {{"board command", "B0 request"}, {"option", "04"}},
       "[501122334400000001008111][50A1B2C3D412ABCD02917084]\r\n",
       "2 cards",
       Joined(kFirstAtqb, kSecondAtqb)},
      {"WUPB",
       Built(kWakeUp),
       "ISO 14443B WUPB",
       {{"board command", "B1 wake up"}, {"option", "04"}},
       "[501122334400000001008111]",
       "1 card",
       kFirstAtqb},
      {"ATTRIB",
       Built(kAttrib),
       "ISO 14443B ATTRIB",
       {{"board command", kPassThrough},
        {"command", "1D"},
        {"PUPI", "11223344"},
        {"param 1", "68 (TR0 1, TR1 2, EOF not required, SOF required)"},
        {"param 2", "68 (PCD to PICC 212 kbit/s, PICC to PCD 424 kbit/s, max frame 8 (256 bytes))"},
        {"param 3", "01 (14443-4 compliant)"},
        {"param 4", "03 (CID 3)"}},
       "[03]",
       "ATTRIB answer",
       {{"MBLI", "0"}, {"CID", "3"}}},
      {"HLTB",
       Built(kHalt),
       "ISO 14443B HLTB",
       {{"board command", kPassThrough}, {"command", "50"}, {"PUPI", "11223344"}},
       "[00]",
       "HLTB answer",
       {{"answer", "00"}}},
  };
}

class Iso14443bExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(Iso14443bExchangeTest, RequestAndReplyReadWithTheirFields) {
  ExpectExchange(Decoder(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Iso14443bExchangeTest, testing::ValuesIn(Exchanges()),
                         [](const auto& info) { return info.param.label; });

// Like the A side's reply row, keyed by the command to build and send.
struct ReplyCase {
  std::string label;
  int command;
  std::string reply;
  std::string name;
  std::vector<Field> fields;
  std::vector<std::string> notes;
};

void PrintTo(const ReplyCase& reply, std::ostream* out) { *out << reply.label; }

class Iso14443bReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(Iso14443bReplyTest, ReadsAsTheCoreReadsIt) {
  const ReplyCase& expected = GetParam();
  const Explanation reply =
      Decoder().explainReply(SentText{Built(expected.command)}, expected.reply);
  EXPECT_TRUE(reply.known);
  EXPECT_EQ(reply.name, expected.name);
  EXPECT_EQ(reply.fields, expected.fields);
  EXPECT_EQ(reply.notes, expected.notes);
}

// An answer of 22 digits beside a full 24-digit ATQB is reported only in a note. In the WUPB row,
// the two "[]" count as empty slots and "[z]" counts as a collision.
INSTANTIATE_TEST_SUITE_P(
    Replies, Iso14443bReplyTest,
    testing::Values(ReplyCase{"NoCard", iso14443b::kRequest, "[]", "no card", {}, {}},
                    ReplyCase{"ShortAnswerBesideACard",
                              iso14443b::kRequest,
                              "[5011223344000000010081][501122334400000001008111]",
                              "1 card",
                              kFirstAtqb,
                              {"1 answer not an ATQB of 24 digits starting with 50"}},
                    ReplyCase{"EmptySlotsAndACollision",
                              iso14443b::kWakeUp,
                              "[][501122334400000001008111][z][]",
                              "1 card",
                              Joined(kFirstAtqb, {{"empty slots", "2"}, {"collisions", "1"}}),
                              {}},
                    ReplyCase{"AttribUnanswered", iso14443b::kAttrib, "[]", "no answer", {}, {}},
                    ReplyCase{"HaltUnanswered", iso14443b::kHalt, "[]", "no answer", {}, {}}),
    [](const auto& info) { return info.param.label; });

// Param 1 C4 is 11 00 0 1: TR0 3, TR1 0, EOF required, SOF not required. Param 2 CC is 11 00 1100:
// 848 kbit/s, 106 kbit/s and max frame C (4096 bytes). The protocolType text maps to param 3 value
// 00, and CID E becomes 0E.
TEST(Iso14443bDecodeTest, AttribParametersReadBitByBit) {
  Iso14443BParams params;
  params.pupi = "A1B2C3D4";
  params.tr0 = "3";
  params.tr1 = "0";
  params.sof = 1;
  params.pcdToPicc = "3";
  params.piccToPcd = "0";
  params.maxFrame = "C";
  params.protocolType = "not 14443-4 compliant";
  params.cid = "E";
  const auto request =
      Decoder().explainRequest(SentText{Build14443BPayload(iso14443b::kAttrib, params).value()});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->FieldValue("param 1"), "C4 (TR0 3, TR1 0, EOF required, SOF not required)");
  EXPECT_EQ(request->FieldValue("param 2"),
            "CC (PCD to PICC 848 kbit/s, PICC to PCD 106 kbit/s, max frame C (4096 bytes))");
  EXPECT_EQ(request->FieldValue("param 3"), "00 (not 14443-4 compliant)");
  EXPECT_EQ(request->FieldValue("param 4"), "0E (CID E)");
}

// Besides other sides' payloads, this list holds B commands of the wrong length and ATTRIB or HLTB
// texts with extra bytes. A REQB text sent without the flag is not claimed either.
TEST(Iso14443bDecodeTest, ForeignPayloadsAreNotItsRequests) {
  for (const std::string_view payload :
       {"A001", "4400", "185000", "18E080", "18C0", "18000601", "1802201234", "B0", "B00400",
        "181D1122334468680103FF", "18501122334455", "100121", "0F"}) {
    EXPECT_FALSE(Decoder().explainRequest(SentText{payload}).has_value()) << payload;
  }
  EXPECT_FALSE(Decoder().explainRequest(SentText{"B004", false}).has_value());
}

// The decoder names only the B-side codes, with a speed for 0C alone; A and FeliCa codes return
// nullopt.
TEST(Iso14443bDecodeTest, IsoControlOfTypeBOnly) {
  EXPECT_EQ(Decoder().isoControlMeaning(0x0C), "ISO 14443B, 106 kbit/s");
  EXPECT_EQ(Decoder().isoControlMeaning(0x0F), "ISO 14443B");
  EXPECT_EQ(Decoder().isoControlMeaning(0x09), std::nullopt);
  EXPECT_EQ(Decoder().isoControlMeaning(0x1A), std::nullopt);
}

}  // namespace
}  // namespace corvex::decode
