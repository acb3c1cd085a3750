// The Brisa and EPC sides of the trace decoder: their set-ups, every command of their tables
// (built here by the modules themselves) with the tags' answer to it, and frames the modules
// never send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "exchange_case.h"
#include "protocols/brisa/requests.h"
#include "protocols/epc/requests.h"

namespace corvex::decode {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The first field of every pass-through request, shared by the Brisa and EPC tables.
const Field kPassThrough{"board command", "18 request pass-through"};
// The first reply field of every answer whose flags byte reports no error.
const Field kNoError{"response flags", "00 (no error)"};

// --- Brisa ---------------------------------------------------------------------------------

constexpr const char* kSid = "1A2B3C4D";

// Builds the payload of one table entry from fixed parameters, so the SID, block number and data
// in the expected fields come from here; addressed and info default to 0.
std::string Brisa(int index, int addressed = 0, int info = 0) {
  BrisaParams params;
  params.sid = kSid;
  params.blockSize = "4";
  params.blockNumber = "05";
  params.data = "00112233";
  params.addressed = addressed;
  params.info = info;
  // A payload that fails to build becomes text no decoder reads, so the exchange test fails
  // instead of dereferencing an empty optional.
  return BuildBrisaPayload(index, params).value_or("not built");
}

class BrisaExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(BrisaExchangeTest, RequestAndReplyReadWithTheirFields) {
  ExpectExchange(BrisaDecoder(), GetParam());
}

// The expected request words follow one rule: the command number shifted left by three bits, plus
// 2 when addressed, so 0A gives 0050 and 0052, 03 gives 0018 and 001a, and 07 addressed gives
// 003a. Addressed requests carry the SID after the word, and a poll that asks for info shows that
// byte as 80. Each bracketed answer is one tag, 0F blocks read as 16, and an empty bracket means
// no tag or no answer.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, BrisaExchangeTest,
    testing::Values(
        ExchangeCase{"SidPoll",
                     Brisa(brisa::kSidPoll),
                     "Brisa SID poll",
                     {{"board command", "34 SID poll"},
                      {"request word", "0050 (command 0A, not addressed)"},
                      {"info", "00 (SIDs only)"}},
                     "[1A2B3C4D][55667788]\r\n",
                     "2 tags",
                     {{"SID", "1A2B3C4D"}, {"SID", "55667788"}}},
        ExchangeCase{"SidPollWithInfo",
                     Brisa(brisa::kSidPoll, 0, 1),
                     "Brisa SID poll",
                     {{"board command", "34 SID poll"},
                      {"request word", "0050 (command 0A, not addressed)"},
                      {"info", "80 (tag information asked)"}},
                     "[1A2B3C4D,0F04]",
                     "1 tag",
                     {{"SID", "1A2B3C4D"},
                      {"number of blocks", "0F (16 blocks)"},
                      {"block size", "04 (4 bytes)"}}},
        ExchangeCase{"SidPollAddressed",
                     Brisa(brisa::kSidPoll, 1, 1),
                     "Brisa SID poll",
                     {{"board command", "34 SID poll"},
                      {"request word", "0052 (command 0A, addressed)"},
                      {"info", "80 (tag information asked)"}},
                     "[]",
                     "no tag",
                     {}},
        ExchangeCase{"GetVersion",
                     Brisa(brisa::kGetVersion),
                     "Brisa Get Version",
                     {kPassThrough, {"request word", "0018 (command 03, not addressed)"}},
                     "[000102]",
                     "version",
                     {kNoError, {"version", "0102"}}},
        ExchangeCase{
            "GetVersionAddressed",
            Brisa(brisa::kGetVersion, 1),
            "Brisa Get Version",
            {kPassThrough, {"request word", "001a (command 03, addressed)"}, {"SID", kSid}},
            "[0101]",
            "tag error",
            {{"response flags", "01 (error)"}, {"error code", "01 (command not supported)"}}},
        ExchangeCase{"GetBlock",
                     Brisa(brisa::kGetBlock),
                     "Brisa Get Block",
                     {kPassThrough,
                      {"request word", "0008 (command 01, not addressed)"},
                      {"block number", "05"}},
                     "[0000112233]",
                     "block data",
                     {kNoError, {"data", "00112233"}}},
        ExchangeCase{"PutBlock",
                     Brisa(brisa::kPutBlock),
                     "Brisa Put Block",
                     {kPassThrough,
                      {"request word", "0028 (command 05, not addressed)"},
                      {"block number", "05"},
                      {"data", "00112233"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{"PutBlockLockAddressed",
                     Brisa(brisa::kPutBlockLock, 1),
                     "Brisa Put Block Lock",
                     {kPassThrough,
                      {"request word", "003a (command 07, addressed)"},
                      {"SID", kSid},
                      {"block number", "05"},
                      {"data", "00112233"}},
                     "[0112]",
                     "tag error",
                     {{"response flags", "01 (error)"},
                      {"error code", "12 (block locked (content cannot change))"}}},
        ExchangeCase{
            "LockBlock",
            Brisa(brisa::kLockBlock),
            "Brisa Lock Block",
            {kPassThrough,
             {"request word", "0040 (command 08, not addressed)"},
             {"block number", "05"}},
            "[0111]",
            "tag error",
            {{"response flags", "01 (error)"}, {"error code", "11 (block already locked)"}}},
        ExchangeCase{
            "QuietAddressed",
            Brisa(brisa::kQuiet, 1),
            "Brisa Quiet",
            {kPassThrough, {"request word", "005a (command 0B, addressed)"}, {"SID", kSid}},
            "[]",
            "no answer",
            {}}),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return info.param.label; });

// Only the ISO control value 0x13 belongs to Brisa; 0x14 is EPC's, which is checked from the other
// side below.
TEST(BrisaDecodeTest, IsoControlThirteenSetsTheChipUpForBrisa) {
  EXPECT_EQ(BrisaDecoder().isoControlMeaning(0x13), "Brisa");
  EXPECT_EQ(BrisaDecoder().isoControlMeaning(0x14), std::nullopt);
  EXPECT_EQ(BrisaDecoder().isoControlMeaning(0x02), std::nullopt);
}

class BrisaForeignTest : public testing::TestWithParam<const char*> {};

TEST_P(BrisaForeignTest, IsNoRequestOfThisSide) {
  // explainRequest returns nullopt for anything that is not one of the module's own frames.
  EXPECT_EQ(BrisaDecoder().explainRequest(SentText{GetParam()}), std::nullopt);
}

// Adjacent string literals join into one payload, so the Read Single Block frame and the poll of
// another command are each a single value split over lines. The list mixes frames of other
// protocols with near misses of Brisa's own: a wrong poll byte, a frame cut short, extra bytes, a
// missing block or data, and an odd number of digits.
INSTANTIATE_TEST_SUITE_P(
    NeverSent, BrisaForeignTest,
    testing::Values("0F", "100121", "14060100",  // board, ISO 15693 Inventory
                    "182220"
                    "78563412000007E0"
                    "0A",                            // ISO 15693 Read Single Block
                    "1802210A44332211", "180226",    // ISO 15693 Write Single Block, Reset
                    "5401", "180012", "18000103A5",  // EPC Begin Round, Complete Reset, Write
                    "180021", "180002AABBCCA1B2C3",  // EPC Lock Whole Memory, Destroy
                    "34005001",                      // a poll that asks for something else
                    "340050",                        // a poll cut short
                    "340058"
                    "00",                  // a poll word of another command
                    "180018FF",            // Get Version with more after it
                    "18001a1A2B",          // a SID cut short
                    "180028", "18002805",  // Put Block without its block or data
                    "1800080"));           // an odd digit

// --- EPC -----------------------------------------------------------------------------------

constexpr const char* kEpcId = "3005FB63AC1F3681EC880468";
constexpr const char* kPassword = "A1B2C3";

// Builds one EPC table entry from fixed parameters; the slot count is passed as text and is "4"
// unless given.
std::string Epc(int index, std::string slots = "4") {
  EpcParams params;
  params.epcId = kEpcId;
  params.numberOfSlots = std::move(slots);
  params.password = kPassword;
  params.blockNumber = "03";
  params.data = "A5";
  const auto payload = BuildEPCPayload(index, params);
  // BuildEPCPayload returns an optional whose value holds the text, and a failed build becomes
  // text no decoder reads.
  return payload ? payload->text : "not built";
}

// The Destroy frame as the log shows it.
std::string MaskedDestroy() {
  // The password is the last six digits of the Destroy frame, as many as kPassword has, and the
  // log shows them as asterisks; the decoder must read that form too and keep the asterisks as the
  // password field.
  std::string text = Epc(epc::kDestroy);
  text.replace(text.size() - 6, 6, "******");
  return text;
}

class EpcExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(EpcExchangeTest, RequestAndReplyReadWithTheirFields) {
  ExpectExchange(EpcDecoder(), GetParam());
}

// Slot counts "0" and "4" show as slot bytes 00 (1 slot) and 01 (4 slots). A round's reply has one
// bracket per slot, numbered from 0: an empty bracket is an empty slot, z is a collision and
// anything else is an EPC ID. So [][z][ID][] gives slot 1 as a collision, slot 2 as the tag, 1
// collision and 2 empty slots, named 1 tag; empty slots get no field of their own.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, EpcExchangeTest,
    testing::Values(
        ExchangeCase{"BeginRoundOneSlot",
                     Epc(epc::kBeginRound, "0"),
                     "EPC Begin Round",
                     {{"board command", "54 begin round"}, {"slots", "00 (1 slot)"}},
                     std::string("[") + kEpcId + "]\r\n",
                     "1 tag",
                     {{"slot 0", std::string("EPC ") + kEpcId}, {"empty slots", "0"}}},
        ExchangeCase{"BeginRoundFourSlots",
                     Epc(epc::kBeginRound),
                     "EPC Begin Round",
                     {{"board command", "54 begin round"}, {"slots", "01 (4 slots)"}},
                     std::string("[][z][") + kEpcId + "][]",
                     "1 tag",
                     {{"slot 1", "collision"},
                      {"slot 2", std::string("EPC ") + kEpcId},
                      {"collisions", "1"},
                      {"empty slots", "2"}}},
        ExchangeCase{"CompleteReset",
                     Epc(epc::kCompleteReset),
                     "EPC Complete Reset",
                     {kPassThrough, {"command word", "0012"}},
                     "[]",
                     "no answer",
                     {}},
        ExchangeCase{
            "BlockWrite",
            Epc(epc::kBlockWrite),
            "EPC Block Write",
            {kPassThrough, {"command word", "0001"}, {"block number", "03"}, {"data", "A5"}},
            "[00]",
            "done",
            {kNoError}},
        ExchangeCase{
            "LockBlock",
            Epc(epc::kLockBlock),
            "EPC Lock Block",
            {kPassThrough, {"command word", "0020"}, {"block number", "03"}},
            "[0110]",
            "tag error",
            {{"response flags", "01 (error)"}, {"error code", "10 (block not available)"}}},
        ExchangeCase{"LockWholeMemory",
                     Epc(epc::kLockWholeMemory),
                     "EPC Lock Whole Memory",
                     {kPassThrough, {"command word", "0021"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{
            "Destroy",
            Epc(epc::kDestroy),
            "EPC Destroy",
            {kPassThrough, {"command word", "0002"}, {"EPC ID", kEpcId}, {"password", kPassword}},
            "[00]",
            "done",
            {kNoError}},
        ExchangeCase{
            "DestroyAsLogged",
            MaskedDestroy(),
            "EPC Destroy",
            {kPassThrough, {"command word", "0002"}, {"EPC ID", kEpcId}, {"password", "******"}},
            "[]",
            "no answer",
            {}}),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return info.param.label; });

TEST(EpcDecodeTest, RoundOfCollisionsOnlyFindsNoTag) {
  // With collisions but no EPC ID, the round is named collision rather than by a count of tags.
  const Explanation reply = EpcDecoder().explainReply(SentText{"5401"}, "[z][][z][]");
  EXPECT_EQ(reply.name, "collision");
  // The fields keep slot order, and the two counts come after the slots.
  EXPECT_THAT(reply.fields, ElementsAre(Field{"slot 0", "collision"}, Field{"slot 2", "collision"},
                                        Field{"collisions", "2"}, Field{"empty slots", "2"}));
}

// The mirror of the Brisa check: only 0x14 is EPC's.
TEST(EpcDecodeTest, IsoControlFourteenSetsTheChipUpForEpc) {
  EXPECT_EQ(EpcDecoder().isoControlMeaning(0x14), "EPC");
  EXPECT_EQ(EpcDecoder().isoControlMeaning(0x13), std::nullopt);
  EXPECT_EQ(EpcDecoder().isoControlMeaning(0x01), std::nullopt);
}

class EpcForeignTest : public testing::TestWithParam<const char*> {};

TEST_P(EpcForeignTest, IsNoRequestOfThisSide) {
  EXPECT_EQ(EpcDecoder().explainRequest(SentText{GetParam()}), std::nullopt);
}

// As for Brisa, frames of other protocols and EPC near misses are refused: round bytes other than
// 00 and 01, missing or extra data, and a masked Destroy that lacks its EPC ID.
INSTANTIATE_TEST_SUITE_P(
    NeverSent, EpcForeignTest,
    testing::Values("0F", "100121", "14060100",        // board, ISO 15693 Inventory
                    "1802210A44332211",                // ISO 15693 Write Single Block
                    "34005000", "180018", "18000805",  // Brisa poll, Get Version, Get Block
                    "1800280500112233",                // Brisa Put Block
                    "5402", "540", "54", "540100",     // slot bytes the module never sends
                    "180012FF",                        // Complete Reset with more after it
                    "18000103", "18000103A5A5",        // Block Write without or with more data
                    "180002A1B2C3", "180002******"));  // Destroy without an EPC ID

TEST(EpcDecodeTest, UnframedTextIsNoRequest) {
  // Payloads shaped like real requests are still refused by both decoders when they come unframed.
  EXPECT_EQ(EpcDecoder().explainRequest(SentText{"5401", false}), std::nullopt);
  EXPECT_EQ(BrisaDecoder().explainRequest(SentText{"180018", false}), std::nullopt);
}

}  // namespace
}  // namespace corvex::decode
