/*
 * Checks the ISO 14443B responder on a field of two cards: which ATQBs a request or wake-up gets,
 * how ATTRIB picks one card, how HLTB halts one, and that nothing is heard unless register 01
 * holds 0C. The TEST_F cases carry card state from one Exchange to the next, so their order
 * matters.
 */
#include "responders/iso14443b/responder.h"

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// Two cards, one written whole, one by its parts.
constexpr std::string_view kField = R"({
  "registers": {"01": "0C"},
  "tags": [
    {"type": "14443B", "atqb": "501122334400000001008111"},
    {"type": "14443B", "pupi": "A1B2C3D4", "app_data": "12ABCD02", "protocol_info": "917183"}
  ]})";

const std::string kCard1 = "[501122334400000001008111]";
// The second card's reply is 50, then its pupi, app_data and protocol_info, so parts and whole
// give the same ATQB layout.
const std::string kCard2 = "[50A1B2C3D412ABCD02917183]";
const std::string kBoth = kCard1 + kCard2 + "\r\n";

class Iso14443BTest : public BoardTest {
 protected:
  Iso14443BTest() { MakeFromScenario(kField); }
};

class Iso14443BExchangeTest : public Iso14443BTest,
                              public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Iso14443BExchangeTest, AnswersTheCommand) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

// B0 and B1 with one option byte both get the ATQB of every card not yet chosen or halted. A
// missing or extra byte is refused with x05.
INSTANTIATE_TEST_SUITE_P(
    FreshField, Iso14443BExchangeTest,
    ::testing::Values(ExchangeCase{"B004", kBoth}, ExchangeCase{"B104", kBoth},
                      // The option byte is the firmware's: any will do.
                      ExchangeCase{"B000", kBoth},
                      // A card that has not answered yet takes no ATTRIB or HLTB.
                      ExchangeCase{"181D1122334468680100", "[]\r\n"},
                      ExchangeCase{"185011223344", "[]\r\n"}, ExchangeCase{"B0", "[x05]\r\n"},
                      ExchangeCase{"B10400", "[x05]\r\n"}));

TEST_F(Iso14443BTest, AttribChoosesTheCardItNamesWhichThenIgnoresRequests) {
  EXPECT_EQ(Exchange("B004"), kBoth);
  // The ATTRIB names card 1 by its PUPI 11223344. Its reply here equals the ATTRIB's last byte,
  // just as 00 does further down.
  EXPECT_EQ(Exchange("181D112233446868010C"), "[0C]\r\n");
  // Chosen already: no second ATTRIB, no ATQB.
  EXPECT_EQ(Exchange("181D112233446868010C"), "[]\r\n");
  EXPECT_EQ(Exchange("B004"), kCard2 + "\r\n");
  EXPECT_EQ(Exchange("B104"), kCard2 + "\r\n");
  // An unknown PUPI, a short ATTRIB: nobody answers.
  EXPECT_EQ(Exchange("181D0000000068680100"), "[]\r\n");
  EXPECT_EQ(Exchange("181DA1B2C3D4686801"), "[]\r\n");
  // HLTB halts the chosen card 1 and is answered [00]. The wake-up B1 then hears it again beside
  // card 2.
  EXPECT_EQ(Exchange("185011223344"), "[00]\r\n");
  EXPECT_EQ(Exchange("B104"), kBoth);
}

TEST_F(Iso14443BTest, AHaltedCardAnswersOnlyWakeUp) {
  EXPECT_EQ(Exchange("B004"), kBoth);
  EXPECT_EQ(Exchange("1850A1B2C3D4"), "[00]\r\n");
  EXPECT_EQ(Exchange("1850A1B2C3D4"), "[]\r\n");
  EXPECT_EQ(Exchange("B004"), kCard1 + "\r\n");
  EXPECT_EQ(Exchange("181DA1B2C3D468680100"), "[]\r\n");
  EXPECT_EQ(Exchange("B104"), kBoth);
  EXPECT_EQ(Exchange("181DA1B2C3D468680100"), "[00]\r\n");
}

TEST_F(Iso14443BTest, OnlyTheProtocolTheChipIsSetForIsHeard) {
  EXPECT_EQ(Exchange("100109"), "[00]\r\n");
  EXPECT_EQ(Exchange("B004"), "[]\r\n");
  EXPECT_EQ(Exchange("A001"), "[]\r\n");
  EXPECT_EQ(Exchange("10010C"), "[00]\r\n");
  EXPECT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Exchange("B104"), "[x06]\r\n");
}

}  // namespace
}  // namespace corvex::board
