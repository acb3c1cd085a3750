/*
 * Tests the ISO 14443A decoder on payloads made by Build14443APayload with one card listed, so the
 * decoder must name each request the builder makes and read its answer. The exchange table covers
 * requests and replies together. A second table covers replies alone, keyed by which command was
 * sent. Single tests cover HLTA, a Select whose check byte is wrong, rejection of other sides'
 * payloads, and the ISO-control codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decoders.h"
#include "exchange_case.h"
#include "protocols/iso14443a/requests.h"

namespace corvex::decode {
namespace {

using iso14443a::UidEntry;

const CommandDecoder& Decoder() { return Iso14443aDecoder(); }

// The payload the module builds for `command` with the page's usual parameters and one card
// listed by Anticollision.
std::string Built(int command) {
  // The uids list pairs the UID with its as-sent form, from which Select takes what it sends and
  // its count of cascade levels.
  Iso14443AParams params;
  params.uid = "04A1B2C3D4E5F6";
  params.fsdi = "8";
  params.cid = "0";
  params.dr = "1";
  params.ds = "2";
  const std::vector<UidEntry> uids = {{"04A1B2C3D4E5F6", "04A1B29FC3D4E5F604"}};
  return Build14443APayload(command, params, uids).value();
}

const std::string kPassThrough = "18 request pass-through";

// An Anticollision answer keeps its check byte in the as-sent form: the XOR of 11, 22, 33 and 44
// is 44, so "1122334444" reads as UID 11223344. The RATS parameter 80 carries FSDI 8 in its high
// digit and CID 0 in its low digit. The PPS1 byte 09 is DS 2 shifted left two bits plus DR 1.
std::vector<ExchangeCase> Exchanges() {
  using namespace iso14443a;
  return {
      {"Anticollision",
       Built(kAnticollision),
       "ISO 14443A Anticollision",
       {{"board command", "A0 anticollision"}, {"cards", "01 (every card)"}},
       "[1122334444][04A1B29FC3D4E5F604]\r\n",
       "2 cards",
       {{"UID", "11223344 (as sent 1122334444)"},
        {"UID", "04A1B2C3D4E5F6 (as sent 04A1B29FC3D4E5F604)"}}},
      {"Select",
       Built(kSelect),
       "ISO 14443A Select",
       {{"board command", "A2 select"},
        {"UID", "04A1B2C3D4E5F6 (as sent 04A1B29FC3D4E5F604)"},
        {"cascade levels", "2"}},
       "[20]",
       "SAK",
       {{"SAK", "20 (UID complete, ISO 14443-4)"}}},
      {"HLTA",
       Built(kHlta),
       "ISO 14443A HLTA",
       {{"board command", kPassThrough}, {"command", "50"}, {"parameter", "00"}},
       "[]",
       "no answer",
       {}},
      {"Deselect",
       Built(kDeselect),
       "ISO 14443A Deselect",
       {{"board command", kPassThrough}, {"PCB", "C0 (S(DESELECT), no CID)"}},
       "[C0]",
       "S(DESELECT) answer",
       {{"PCB", "C0"}}},
      {"RATS",
       Built(kRats),
       "ISO 14443A RATS",
       {{"board command", kPassThrough},
        {"command", "E0"},
        {"parameter", "80"},
        {"FSDI", "8 (256 bytes)"},
        {"CID", "0"}},
       "[0575778002]",
       "ATS",
       {{"TL", "05 (5 bytes)"},
        {"T0", "75 (TA, TB, TC follow)"},
        {"FSCI", "5 (64 bytes)"},
        {"DS", "7 (card to reader 212, 424, 848 kbit/s)"},
        {"DR", "7 (reader to card 212, 424, 848 kbit/s)"},
        {"FWI", "8 (FWT ~ 77.3 ms)"},
        {"SFGI", "0 (no SFGT)"},
        {"CID supported", "yes"},
        {"NAD supported", "no"}}},
      {"PPS",
       Built(kPps),
       "ISO 14443A PPS",
       {{"board command", kPassThrough},
        {"PPSS", "D0 (CID 0)"},
        {"PPS0", "11 (PPS1 follows)"},
        {"PPS1", "09"},
        {"DS", "2 (card to reader 424 kbit/s)"},
        {"DR", "1 (reader to card 212 kbit/s)"}},
       "[D0]",
       "PPS answer",
       {{"PPSS", "D0 (CID 0)"}}},
  };
}

class Iso14443aExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(Iso14443aExchangeTest, RequestAndReplyReadWithTheirFields) {
  ExpectExchange(Decoder(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Iso14443aExchangeTest, testing::ValuesIn(Exchanges()),
                         [](const auto& info) { return info.param.label; });

// A reply row names the command to build and send, so each reply is read against a real payload.
struct ReplyCase {
  std::string label;
  int command;
  std::string reply;
  std::string name;
  std::vector<Field> fields;
  std::vector<std::string> notes;
};

void PrintTo(const ReplyCase& reply, std::ostream* out) { *out << reply.label; }

class Iso14443aReplyTest : public testing::TestWithParam<ReplyCase> {};

// Unlike the B side, this test does not check known, so rows such as "short ATS" are checked only
// by name, fields and notes.
TEST_P(Iso14443aReplyTest, ReadsAsTheCoreReadsIt) {
  const ReplyCase& expected = GetParam();
  const std::string payload = Built(expected.command);
  const Explanation reply = Decoder().explainReply(SentText{payload}, expected.reply);
  EXPECT_EQ(reply.name, expected.name);
  EXPECT_EQ(reply.fields, expected.fields);
  EXPECT_EQ(reply.notes, expected.notes);
}

// A 6-byte answer is not a valid UID length: it is dropped with a note while the valid one is
// kept. In "[0420E1]", T0 20 announces only TB, and its low digit 0 gives FSCI 0 (16 bytes). TB E1
// gives FWI E and SFGI 1. FWT is 256·16/fc·2^FWI, about 302 µs × 2^14 ≈ 4949 ms.
INSTANTIATE_TEST_SUITE_P(
    Replies, Iso14443aReplyTest,
    testing::Values(
        ReplyCase{"NoCardFound", iso14443a::kAnticollision, "[]", "no card", {}, {}},
        ReplyCase{"UidOfAnOddLength",
                  iso14443a::kAnticollision,
                  "[112233445566][1122334444]",
                  "1 card",
                  {{"UID", "11223344 (as sent 1122334444)"}},
                  {"Invalid UID length in 1 answer"}},
        ReplyCase{"TripleSizeUid",
                  iso14443a::kAnticollision,
                  "[01020388010203880102030404]",
                  "1 card",
                  {{"UID", "01020301020301020304 (as sent 01020388010203880102030404)"}},
                  {}},
        ReplyCase{"SelectOfACardWithoutIsoDep",
                  iso14443a::kSelect,
                  "[08]",
                  "SAK",
                  {{"SAK", "08 (UID complete, not ISO 14443-4)"}},
                  {}},
        ReplyCase{"SelectNotAnswered", iso14443a::kSelect, "[]", "no card", {}, {}},
        ReplyCase{"AtsWithHistoricalBytesAndNoInterfaceBytes",
                  iso14443a::kRats,
                  "[040881C1]",
                  "ATS",
                  {{"TL", "04 (4 bytes)"},
                   {"T0", "08"},
                   {"FSCI", "8 (256 bytes)"},
                   {"historical bytes", "81C1"}},
                  {}},
        ReplyCase{"AtsWithTbOnly",
                  iso14443a::kRats,
                  "[0420E1]",
                  "ATS",
                  {{"TL", "04 (4 bytes)"},
                   {"T0", "20 (TB follow)"},
                   {"FSCI", "0 (16 bytes)"},
                   {"FWI", "E (FWT ~ 4949 ms)"},
                   {"SFGI", "1 (SFGT ~ 604 us)"}},
                  {}},
        ReplyCase{"ShortAts", iso14443a::kRats, "[05]", "short ATS", {}, {"Short RATS reply"}},
        ReplyCase{"PpsRefused", iso14443a::kPps, "[]", "no answer", {}, {}}),
    [](const auto& info) { return info.param.label; });

// HLTA is expected to get no answer, and the decoder notes this rather than treating it as a
// failure.
TEST(Iso14443aDecodeTest, HltaGoesUnansweredAsTheStandardHasIt) {
  const Explanation reply = Decoder().explainReply(SentText{Built(iso14443a::kHlta)}, "[]\r\n");
  EXPECT_EQ(reply.name, "no answer");
  EXPECT_EQ(reply.notes, std::vector<std::string>{"a card halts without answering"});
}

// The sent check byte 00 does not match the XOR of the UID bytes, which is 44. The UID is still
// read, and the mismatch goes into a note.
TEST(Iso14443aDecodeTest, SelectOfAUidWithAWrongCheckByteSaysSo) {
  const auto request = Decoder().explainRequest(SentText{"A21122334400"});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->FieldValue("UID"), "11223344 (as sent 1122334400)");
  EXPECT_EQ(request->notes,
            std::vector<std::string>{"cascade level 1: check byte 00, the UID bytes give 44"});
}

// Besides other sides' payloads, this list holds truncated or overlong A commands ("A0", "A00102",
// "A2112233"). The last check shows that an Anticollision text sent without the flag is not
// claimed.
TEST(Iso14443aDecodeTest, ForeignPayloadsAreNotItsRequests) {
  for (const std::string_view payload :
       {"B004", "4400", "181D11223344686801030000", "185011223344", "18000601", "1802201234",
        "14260100", "A0", "A00102", "A2112233", "18E0", "18D01109FF", "100121", "0F"}) {
    EXPECT_FALSE(Decoder().explainRequest(SentText{payload}).has_value()) << payload;
  }
  EXPECT_FALSE(Decoder().explainRequest(SentText{"A001", false}).has_value());
}

// Two codes are named, and only one of them carries a speed; B-side and unrelated codes return
// nullopt.
TEST(Iso14443aDecodeTest, IsoControlOfTypeAOnly) {
  EXPECT_EQ(Decoder().isoControlMeaning(0x09), "ISO 14443A, 106 kbit/s");
  EXPECT_EQ(Decoder().isoControlMeaning(0x0B), "ISO 14443A");
  EXPECT_EQ(Decoder().isoControlMeaning(0x0C), std::nullopt);
  EXPECT_EQ(Decoder().isoControlMeaning(0x21), std::nullopt);
}

}  // namespace
}  // namespace corvex::decode
