/*
 * Builds a board from a field of two EPC tags and checks the text it answers to hex payloads,
 * including rounds of four slots. It also checks how the scenario parser reads and refuses EPC
 * tags. Every EpcTest builds its board from kField in the constructor, so a tag retired, destroyed
 * or locked in one test is fresh in the next. The scenario tests parse JSON with no board and
 * compare the error text and Parse's return value, 0 or 1.
 */
#include "responders/epc/responder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// Tag A answers in slot 0 (its EPC ends in 68), tag B in slot 1; both have four one-byte blocks,
// A's block 3 locked. The chip is set for EPC.
constexpr std::string_view kField = R"({
  "registers": {"01": "14"},
  "tags": [
    {"type": "epc", "epc": "30D4866CA7F070D11E625815", "password": "A1B2C3",
     "blocks": ["00", "11", "22", "33"], "locked": [3]},
    {"type": "epc", "epc": "E2003412DC030119", "password": "000000",
     "blocks": ["AA", "BB", "CC", "DD"]}
  ]})";

const std::string kEpcA = "30D4866CA7F070D11E625815";
const std::string kEpcB = "E2003412DC030119";
// One bracket per slot, four to a round: A alone in slot 0, B alone in slot 1, and the last two
// empty.
const std::string kBothAlone = "[" + kEpcA + "][" + kEpcB + "][][]\r\n";
const std::string kNobody = "[][][][]\r\n";

class EpcTest : public BoardTest {
 protected:
  EpcTest() { MakeFromScenario(kField); }

  std::string Round() { return Exchange("5401"); }
};

class EpcExchangeTest : public EpcTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(EpcExchangeTest, AnswersTheRequest) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(BeginRound, EpcExchangeTest,
                         ::testing::Values(ExchangeCase{"5401", kBothAlone},
                                           ExchangeCase{"5400", "[z]\r\n"},
                                           ExchangeCase{"54", "[x05]\r\n"},
                                           ExchangeCase{"5402", "[x05]\r\n"},
                                           ExchangeCase{"540100", "[x05]\r\n"}));

// With A's block 3 locked, writing block 1 suits both tags, writing block 3 succeeds on B but
// fails on A so the answers differ and give [z], and block 4 lies past both tags' four blocks.
// Destroy stays silent unless the named EPC and its password both match.
INSTANTIATE_TEST_SUITE_P(
    Requests, EpcExchangeTest,
    ::testing::Values(
        // Block Write reaches both tags; their answers differ where one of them fails.
        ExchangeCase{"1800010155", "[00]\r\n"}, ExchangeCase{"1800010355", "[z]\r\n"},
        ExchangeCase{"1800010455", "[0110]\r\n"}, ExchangeCase{"18000101", "[0102]\r\n"},
        // Lock Block, Lock Whole Memory.
        ExchangeCase{"18002000", "[00]\r\n"}, ExchangeCase{"18002003", "[z]\r\n"},
        ExchangeCase{"18002009", "[0110]\r\n"}, ExchangeCase{"180021", "[00]\r\n"},
        ExchangeCase{"18002100", "[0102]\r\n"},
        // Complete Reset is never answered; command words the tags do not know are.
        ExchangeCase{"180012", "[]\r\n"}, ExchangeCase{"1800FF", "[0101]\r\n"},
        // Destroy: only the tag named, and only with its password.
        ExchangeCase{"180002" + kEpcA + "A1B2C3", "[00]\r\n"},
        ExchangeCase{"180002" + kEpcB + "000000", "[00]\r\n"},
        ExchangeCase{"180002" + kEpcA + "A1B2C4", "[]\r\n"},
        ExchangeCase{"180002" + kEpcA, "[]\r\n"}, ExchangeCase{"1800023005FB63", "[]\r\n"},
        ExchangeCase{"18", "[x05]\r\n"}, ExchangeCase{"1800", "[x05]\r\n"}));

// A tag read alone in its slot sits out later rounds, both 5401 and 5400, yet still takes writes
// until Complete Reset brings it back.
TEST_F(EpcTest, ATagAloneInItsSlotSitsOutTheRoundsUntilACompleteReset) {
  EXPECT_EQ(Round(), kBothAlone);
  EXPECT_EQ(Round(), kNobody);
  EXPECT_EQ(Exchange("5400"), "[]\r\n");
  // Writes still reach identified tags.
  EXPECT_EQ(Exchange("1800010155"), "[00]\r\n");
  EXPECT_EQ(Exchange("180012"), "[]\r\n");
  EXPECT_EQ(Round(), kBothAlone);
}

// A [z] round retires neither tag.
TEST_F(EpcTest, CollidingTagsStayReadyForTheNextRound) {
  EXPECT_EQ(Exchange("5400"), "[z]\r\n");
  EXPECT_EQ(Exchange("5400"), "[z]\r\n");
  EXPECT_EQ(Round(), kBothAlone);
}

// A destroyed tag answers nothing, not even a second destroy, and Complete Reset does not revive
// it; the write to block 3 succeeds because only B, whose block 3 is not locked, hears it.
TEST_F(EpcTest, ADestroyedTagIsSilentForGood) {
  EXPECT_EQ(Exchange("180002" + kEpcA + "A1B2C3"), "[00]\r\n");
  EXPECT_EQ(Exchange("180002" + kEpcA + "A1B2C3"), "[]\r\n");
  EXPECT_EQ(Exchange("180012"), "[]\r\n");
  EXPECT_EQ(Round(), "[][" + kEpcB + "][][]\r\n");
  // Only B hears the write to its block 3, which A would refuse as locked.
  EXPECT_EQ(Exchange("1800010355"), "[00]\r\n");
}

TEST_F(EpcTest, LockWholeMemoryLocksEveryBlock) {
  EXPECT_EQ(Exchange("180021"), "[00]\r\n");
  // Every block is now locked, so a write to block 0 fails with the same 0112 that a write to a
  // single locked block gets.
  EXPECT_EQ(Exchange("1800010055"), "[0112]\r\n");
  EXPECT_EQ(Exchange("18002001"), "[0111]\r\n");
}

TEST_F(EpcTest, TagsHearNothingWhileTheChipIsSetForAnotherProtocol) {
  ASSERT_EQ(Exchange("100121"), "[00]\r\n");
  EXPECT_EQ(Round(), kNobody);
  EXPECT_EQ(Exchange("180002" + kEpcA + "A1B2C3"), "[]\r\n");
  // The set-up that selects EPC.
  ASSERT_EQ(Exchange("1000210114"), "[00]\r\n");
  EXPECT_EQ(Round(), kBothAlone);
}

TEST_F(EpcTest, DisabledChipRefusesTheRound) {
  ASSERT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Round(), "[x06]\r\n");
}

struct BadTag {
  nlohmann::json tag;
  std::string error;
};

void PrintTo(const BadTag& c, std::ostream* os) { *os << c.tag.dump(); }

class EpcScenarioTest : public ::testing::TestWithParam<BadTag> {};

// An EPC tag with every key right, `key` set to `value` (or dropped when `value` is null).
nlohmann::json TagWith(const std::string& key, const nlohmann::json& value) {
  // A valid tag with two one-byte blocks, so each block takes 2 hex digits and locked indexes run
  // from 0 to 1.
  nlohmann::json tag = {
      {"type", "epc"}, {"epc", "3005FB63"}, {"password", "A1B2C3"}, {"blocks", {"00", "11"}}};
  if (value.is_null()) {
    tag.erase(key);
  } else {
    tag[key] = value;
  }
  return tag;
}

TEST_P(EpcScenarioTest, IsRefusedWithItsPlace) {
  Scenario scenario;
  std::string error;
  // A valid first tag with EPC E200 comes before the tested one, so errors name tags[1] and
  // lower-case e200 is caught as a repeat.
  const nlohmann::json field = {{"tags", {TagWith("epc", "E200"), GetParam().tag}}};
  EXPECT_EQ(scenario.Parse(field.dump(), error), 1);
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, EpcScenarioTest,
    ::testing::Values(
        BadTag{TagWith("epc", "e200"), "tags[1].epc: the EPC of an earlier tag too"},
        BadTag{TagWith("epc", ""),
               "tags[1].epc: expected a text of an even number (2 to 64) of hex digits"},
        BadTag{TagWith("epc", "3005F"),
               "tags[1].epc: expected a text of an even number (2 to 64) of hex digits"},
        BadTag{TagWith("epc", std::string(66, '0')),
               "tags[1].epc: expected a text of an even number (2 to 64) of hex digits"},
        BadTag{TagWith("password", nullptr), "tags[1]: missing \"password\""},
        BadTag{TagWith("password", "A1B2C"), "tags[1].password: expected a text of 6 hex digits"},
        BadTag{TagWith("blocks", {"00", "1122"}),
               "tags[1].blocks[1]: expected a text of 2 hex digits"},
        BadTag{TagWith("locked", {0, 2}), "tags[1].locked[1]: expected a whole number from 0 to 1"},
        BadTag{TagWith("block_size", 1), "tags[1]: unknown key \"block_size\""}));

// A's 24 hex digits become 12 bytes, the blocks become one flat memory of bytes, and the locked
// list becomes one flag per block; a new tag starts ready.
TEST(EpcScenarioReadTest, KeepsEpcPasswordAndMemory) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse(kField, error), 0) << error;
  const auto& tags = scenario.Field().epc;
  ASSERT_EQ(tags.size(), 2U);
  EXPECT_EQ(tags[0].epc.size(), 12U);
  EXPECT_EQ(tags[0].password, (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3}));
  EXPECT_EQ(tags[0].memory, (std::vector<std::uint8_t>{0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(tags[0].locked, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(tags[1].state, EpcTag::State::kReady);
}

}  // namespace
}  // namespace corvex::board
