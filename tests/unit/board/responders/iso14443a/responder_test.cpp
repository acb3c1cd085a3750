#include "responders/iso14443a/responder.h"

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// A card of each UID size: a 4-byte one without ISO 14443-4, a 7-byte one that offers every
// divisor both ways, a 10-byte one that offers none.
constexpr std::string_view kField = R"({
  "registers": {"01": "09"},
  "tags": [
    {"type": "14443A", "uid": "11223344", "sak": "08"},
    {"type": "14443A", "uid": "04A1B2C3D4E5F6", "sak": "20", "ats": "0575778002"},
    {"type": "14443A", "uid": "08010203040506070809", "sak": "20", "ats": "04008000"}
  ]})";

// The UIDs as anticollision delivers them: each cascade level with its check byte.
const std::string kRaw4 = "1122334444";
const std::string kRaw7 = "04A1B29FC3D4E5F604";
const std::string kRaw10 = "080102830304058A0607080900";

class Iso14443ATest : public BoardTest {
 protected:
  Iso14443ATest() { MakeFromScenario(kField); }
};

class Iso14443AExchangeTest : public Iso14443ATest,
                              public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Iso14443AExchangeTest, AnswersTheCommand) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    FreshField, Iso14443AExchangeTest,
    ::testing::Values(ExchangeCase{"A001", "[" + kRaw4 + "][" + kRaw7 + "][" + kRaw10 + "]\r\n"},
                      ExchangeCase{"A2" + kRaw4, "[08]\r\n"},
                      ExchangeCase{"A2" + kRaw7, "[20]\r\n"},
                      ExchangeCase{"A2" + kRaw10, "[20]\r\n"},
                      // A wrong check byte names no card.
                      ExchangeCase{"A21122334445", "[]\r\n"},
                      // Nothing is selected yet: requests go unanswered.
                      ExchangeCase{"18E000", "[]\r\n"}, ExchangeCase{"185000", "[]\r\n"},
                      // Not commands the firmware takes.
                      ExchangeCase{"A0", "[x05]\r\n"}, ExchangeCase{"A002", "[x05]\r\n"},
                      ExchangeCase{"A00101", "[x05]\r\n"}, ExchangeCase{"A2112233", "[x05]\r\n"},
                      ExchangeCase{"A2" + kRaw4 + "00", "[x05]\r\n"}));

TEST_F(Iso14443ATest, ACardSpeaksIso14443Part4FromRatsToDeselect) {
  EXPECT_EQ(Exchange("A2" + kRaw7), "[20]\r\n");
  EXPECT_EQ(Exchange("18E051"), "[0575778002]\r\n");
  // PPS with the CID that RATS gave, DS 4 and DR 2: offered by TA 77.
  EXPECT_EQ(Exchange("18D11109"), "[D1]\r\n");
  // Only straight after the ATS, and only once.
  EXPECT_EQ(Exchange("18D11100"), "[]\r\n");
  EXPECT_EQ(Exchange("18E051"), "[]\r\n");
  EXPECT_EQ(Exchange("18C0"), "[C0]\r\n");
  // Deselected, it sleeps until woken.
  EXPECT_EQ(Exchange("18C0"), "[]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw7), "[20]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[0575778002]\r\n");
}

TEST_F(Iso14443ATest, AHaltedCardSleepsUntilAnticollisionOrSelectWakesIt) {
  EXPECT_EQ(Exchange("A2" + kRaw10), "[20]\r\n");
  EXPECT_EQ(Exchange("185000"), "[]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[]\r\n");
  EXPECT_EQ(Exchange("A001"), "[" + kRaw4 + "][" + kRaw7 + "][" + kRaw10 + "]\r\n");
  // Anticollision leaves every card it found halted again.
  EXPECT_EQ(Exchange("18E000"), "[]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw10), "[20]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[04008000]\r\n");
}

TEST_F(Iso14443ATest, SelectingAnotherCardPutsTheFirstToSleep) {
  EXPECT_EQ(Exchange("A2" + kRaw7), "[20]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw10), "[20]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[04008000]\r\n");
  EXPECT_EQ(Exchange("A21122334445"), "[]\r\n");
  EXPECT_EQ(Exchange("18C0"), "[]\r\n");
}

TEST_F(Iso14443ATest, RatsAndPpsAreAnsweredOnlyAsTheCardAllows) {
  // No ISO 14443-4: RATS goes unanswered.
  EXPECT_EQ(Exchange("A2" + kRaw4), "[08]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[]\r\n");
  // CID 15 is reserved.
  EXPECT_EQ(Exchange("A2" + kRaw7), "[20]\r\n");
  EXPECT_EQ(Exchange("18E05F"), "[]\r\n");
  // A PPS under another CID than RATS gave.
  EXPECT_EQ(Exchange("18E052"), "[0575778002]\r\n");
  EXPECT_EQ(Exchange("18D11100"), "[]\r\n");
  // No TA: only the divisor 1 both ways.
  EXPECT_EQ(Exchange("A2" + kRaw10), "[20]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[04008000]\r\n");
  EXPECT_EQ(Exchange("18D01104"), "[]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw10), "[20]\r\n");
  EXPECT_EQ(Exchange("18E000"), "[04008000]\r\n");
  EXPECT_EQ(Exchange("18D01100"), "[D0]\r\n");
}

TEST_F(Iso14443ATest, OnlyTheProtocolTheChipIsSetForIsHeard) {
  EXPECT_EQ(Exchange("100100"), "[00]\r\n");
  EXPECT_EQ(Exchange("A001"), "[]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw7), "[]\r\n");
  EXPECT_EQ(Exchange("100109"), "[00]\r\n");
  EXPECT_EQ(Exchange("A2" + kRaw7), "[20]\r\n");
  EXPECT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Exchange("A001"), "[x06]\r\n");
}

}  // namespace
}  // namespace corvex::board
