/*
 * Tests the FeliCa decoder on payloads made by BuildFeliCaPayload, so the decoder and the builder
 * must agree on layout. Table rows go through ExpectExchange. Separate tests cover how the Polling
 * slot byte is read, how Polling replies are counted, a Check carrying a service list, board-error
 * and ISO-control meanings, and rejection of other sides' payloads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decoders.h"
#include "exchange_case.h"
#include "protocols/felica/requests.h"

namespace corvex::decode {
namespace {

const CommandDecoder& Decoder() { return FelicaDecoder(); }

// Builds the payload with a fixed mid of "01" and the given slot byte. The call to value() assumes
// the builder accepts these parameters.
std::string Built(int command, std::string slots = "03") {
  FeliCaParams params;
  params.numberOfSlots = std::move(slots);
  params.mid = "01";
  return BuildFeliCaPayload(command, params).value();
}

const std::string kPassThrough = "18 request pass-through";

// One 18-byte Polling response split into its parts: length 12 (hex for 18), response code 01,
// then the 8-byte IDm and the 8-byte PMm. That is 1 + 1 + 8 + 8 = 18 bytes.
const std::vector<Field> kFirstCard = {{"length", "12 (18 bytes)"},
                                       {"response code", "01"},
                                       {"IDm", "0102030405060708"},
                                       {"PMm", "1112131415161718"}};

std::vector<ExchangeCase> Exchanges() {
  using namespace felica;
  const std::vector<Field> secondCard = {{"length", "12 (18 bytes)"},
                                         {"response code", "01"},
                                         {"IDm", "01FE0A0B0C0D0E0F"},
                                         {"PMm", "0120220427674EFF"}};
  // The cards are listed in reply order, the first bracketed answer first.
  std::vector<Field> twoCards = kFirstCard;
  twoCards.insert(twoCards.end(), secondCard.begin(), secondCard.end());
  // Polling passes an explicit empty notes list, so its notes are checked to be empty. Check and
  // Update, built with mid "01", are expected to name a one-byte IDm and to note that no service
  // list follows.
  return {
      {"Polling",
       Built(kPolling),
       "FeliCa Polling",
       {{"board command", "44 polling"}, {"slots", "03 (4 slots)"}},
       "[120101020304050607081112131415161718][120101FE0A0B0C0D0E0F0120220427674EFF]\r\n",
       "2 cards",
       twoCards,
       std::vector<std::string>{}},
      {"Check",
       Built(kCheck),
       "FeliCa Check",
       {{"board command", kPassThrough}, {"command", "0006"}, {"IDm", "01"}},
       "[]",
       "no answer",
       {},
       std::vector<std::string>{"no service list follows"}},
      {"Update",
       Built(kUpdate),
       "FeliCa Update",
       {{"board command", kPassThrough}, {"command", "0008"}, {"IDm", "01"}},
       "[]",
       "no answer",
       {},
       std::vector<std::string>{"no service list follows"}},
  };
}

class FelicaExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(FelicaExchangeTest, RequestAndReplyReadWithTheirFields) {
  ExpectExchange(Decoder(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, FelicaExchangeTest, testing::ValuesIn(Exchanges()),
                         [](const auto& info) { return info.param.label; });

struct SlotsCase {
  std::string slots;
  std::string text;
};

class FelicaSlotsTest : public testing::TestWithParam<SlotsCase> {};

// Only the "slots" field is checked; the other Polling fields are covered by the table row.
TEST_P(FelicaSlotsTest, SlotByteReadsAsItsNumberOfSlots) {
  const auto request =
      Decoder().explainRequest(SentText{Built(felica::kPolling, GetParam().slots)});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->FieldValue("slots"), GetParam().text);
}

// A slot byte n reads as n + 1 slots, and counts other than 1, 2, 4, 8 or 16 are flagged: 05 gives
// 6 slots and 1F gives 32.
INSTANTIATE_TEST_SUITE_P(Slots, FelicaSlotsTest,
                         testing::Values(SlotsCase{"00", "00 (1 slot)"},
                                         SlotsCase{"0F", "0F (16 slots)"},
                                         SlotsCase{"05", "05 (6 slots, not 1, 2, 4, 8 or 16)"},
                                         SlotsCase{"1F", "1F (32 slots, not 1, 2, 4, 8 or 16)"}));

// The reply holds four answers: "[]" is counted as an empty slot, one valid 18-byte card, an
// answer with length 14 (20 bytes) that is only reported in a note, and "[z]" counted as a
// collision. Only the valid card adds its fields.
TEST(FelicaDecodeTest, PollingAnswersOfAnotherLengthAreCountedNotRead) {
  const Explanation reply = Decoder().explainReply(
      SentText{Built(felica::kPolling)},
      "[][120101020304050607081112131415161718][1401010203040506070811121314151617180003][z]");
  EXPECT_EQ(reply.name, "1 card");
  std::vector<Field> expected = kFirstCard;
  expected.push_back({"empty slots", "1"});
  expected.push_back({"collisions", "1"});
  EXPECT_EQ(reply.fields, expected);
  EXPECT_EQ(reply.notes, std::vector<std::string>{"1 answer not a Polling response of 18 bytes"});
}

// A lone "[]" names no card and adds no empty-slot count.
TEST(FelicaDecodeTest, NoCardAnsweredThePolling) {
  const Explanation reply = Decoder().explainReply(SentText{Built(felica::kPolling)}, "[]");
  EXPECT_EQ(reply.name, "no card");
  EXPECT_TRUE(reply.fields.empty());
}

// The raw payload splits as 18, command 0006, the 8-byte IDm, service count 01, service code 0B00
// and the remaining block bytes 018000. Because a service list follows, the note seen in the table
// rows is absent.
TEST(FelicaDecodeTest, CheckWithAServiceListReadsItsParts) {
  const auto request = Decoder().explainRequest(SentText{"1800060102030405060708010B00018000"});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->fields, (std::vector<Field>{{"board command", kPassThrough},
                                                 {"command", "0006"},
                                                 {"IDm", "0102030405060708"},
                                                 {"number of services", "01"},
                                                 {"service codes", "0B00"},
                                                 {"blocks", "018000"}}));
  EXPECT_TRUE(request->notes.empty());
}

// 0xA1 is the only code here that has a meaning; the others return nullopt.
TEST(FelicaDecodeTest, OnlyTheInvalidServicesErrorHasAMeaning) {
  EXPECT_EQ(Decoder().boardErrorMeaning(0xA1), "Invalid number of services");
  EXPECT_EQ(Decoder().boardErrorMeaning(0x05), std::nullopt);
  EXPECT_EQ(Decoder().boardErrorMeaning(0x06), std::nullopt);
}

// These are other sides' requests, or Polling and pass-through texts of the wrong length, and none
// may be claimed. A Polling-shaped "4403" sent without the flag is rejected too.
TEST(FelicaDecodeTest, ForeignPayloadsAreNotItsRequests) {
  for (const std::string_view payload :
       {"A001", "B004", "185000", "18E080", "181D11223344686801030000", "1800120001", "1800010102",
        "18000A", "44", "440300", "1802201234", "100121", "0F"}) {
    EXPECT_FALSE(Decoder().explainRequest(SentText{payload}).has_value()) << payload;
  }
  EXPECT_FALSE(Decoder().explainRequest(SentText{"4403", false}).has_value());
}

// Both FeliCa speeds are named; a code from another side returns nullopt.
TEST(FelicaDecodeTest, IsoControlOfEitherSpeed) {
  EXPECT_EQ(Decoder().isoControlMeaning(0x1A), "FeliCa, 212 kbit/s");
  EXPECT_EQ(Decoder().isoControlMeaning(0x1B), "FeliCa, 424 kbit/s");
  EXPECT_EQ(Decoder().isoControlMeaning(0x0C), std::nullopt);
}

}  // namespace
}  // namespace corvex::decode
