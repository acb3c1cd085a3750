/*
 * Runs the FeliCa responder against three FeliCa cards and checks the exact reply a board gives to
 * polling and to Check/Update payloads. Each test builds the board from kField through BoardTest,
 * sends hex payloads with Exchange and compares the whole reply, CRLF included.
 */
#include "responders/felica/responder.h"

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace corvex::board {
namespace {

constexpr std::string_view kField = R"({
  "registers": {"01": "1A"},
  "tags": [
    {"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"},
    {"type": "felica", "idm": "01FE0A0B0C0D0E0F", "pmm": "0120220427674EFF"},
    {"type": "felica", "idm": "0123456789ABCDEF", "pmm": "0000000000000000"}
  ]})";

// Each card's reply frame is a fixed prefix followed by that card's idm and pmm from kField.
const std::string kCard1 = "[120101020304050607081112131415161718]";
const std::string kCard2 = "[120101FE0A0B0C0D0E0F0120220427674EFF]";
const std::string kCard3 = "[12010123456789ABCDEF0000000000000000]";

class FeliCaTest : public BoardTest {
 protected:
  FeliCaTest() { MakeFromScenario(kField); }
};

class FeliCaExchangeTest : public FeliCaTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(FeliCaExchangeTest, AnswersTheCommand) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

// Polling gets as many cards as its last byte allows: 00 gives one, 01 gives two, and 03 and 0F
// give all three present. 02, 1F and any other length are refused with x05.
INSTANTIATE_TEST_SUITE_P(
    Commands, FeliCaExchangeTest,
    ::testing::Values(
        // As many cards answer as there are slots.
        ExchangeCase{"4400", kCard1 + "\r\n"}, ExchangeCase{"4401", kCard1 + kCard2 + "\r\n"},
        ExchangeCase{"4403", kCard1 + kCard2 + kCard3 + "\r\n"},
        ExchangeCase{"440F", kCard1 + kCard2 + kCard3 + "\r\n"},
        // No other slot counts, no other lengths.
        ExchangeCase{"4402", "[x05]\r\n"}, ExchangeCase{"441F", "[x05]\r\n"},
        ExchangeCase{"44", "[x05]\r\n"}, ExchangeCase{"440000", "[x05]\r\n"},
        // Check and Update without their service list, as the firmware refuses them.
        ExchangeCase{"18000601", "[xA1]\r\n"}, ExchangeCase{"18000801", "[xA1]\r\n"},
        ExchangeCase{"1800060102030405060708", "[xA1]\r\n"},
        ExchangeCase{"180006010203040506070800", "[xA1]\r\n"},
        ExchangeCase{"180006010203040506070811090F", "[xA1]\r\n"},
        ExchangeCase{"1800060102030405060708010900", "[]\r\n"},
        ExchangeCase{"18000A01", "[x05]\r\n"}, ExchangeCase{"1800", "[x05]\r\n"}));

// Register 01 starts at 1A in kField, and the cards still answer after it is set to 1B. After 0C,
// polling gets an empty reply, and after 03FF every command is refused with x06.
TEST_F(FeliCaTest, TheCardsAnswerAtEitherSpeedAndOnlyThen) {
  EXPECT_EQ(Exchange("10011B"), "[00]\r\n");
  EXPECT_EQ(Exchange("4400"), kCard1 + "\r\n");
  EXPECT_EQ(Exchange("10010C"), "[00]\r\n");
  EXPECT_EQ(Exchange("4400"), "[]\r\n");
  EXPECT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Exchange("4400"), "[x06]\r\n");
}

}  // namespace
}  // namespace corvex::board
