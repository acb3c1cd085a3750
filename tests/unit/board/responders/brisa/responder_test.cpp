/*
 * Builds a board from a field of two Brisa tags and checks the text it answers to hex payloads,
 * then checks how the scenario parser reads and refuses Brisa tags. Every BrisaTest builds its
 * board from kField in the constructor, so writes, locks or quiet from one test do not carry into
 * the next. The parameterized cases each send one payload to that fresh field. The scenario tests
 * parse JSON with no board and compare the error text and Parse's return value: 0 on success, 1 on
 * refusal.
 */
#include "responders/brisa/responder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// Tag A: version 0102, three blocks of 4 bytes, block 2 locked. Tag B: default version, two
// blocks of 2 bytes. The chip is set for Brisa.
constexpr std::string_view kField = R"({
  "registers": {"01": "13"},
  "tags": [
    {"type": "brisa", "sid": "1A2B3C4D", "version": "0102", "block_size": 4,
     "blocks": ["00112233", "44556677", "8899AABB"], "locked": [2]},
    {"type": "brisa", "sid": "5E6F7081", "block_size": 2, "blocks": ["CAFE", "babe"]}
  ]})";

// These must equal the sid values in kField, since replies echo them.
const std::string kSidA = "1A2B3C4D";
const std::string kSidB = "5E6F7081";

class BrisaTest : public BoardTest {
 protected:
  BrisaTest() { MakeFromScenario(kField); }

  std::string Poll() { return Exchange("34005000"); }
};

class BrisaExchangeTest : public BrisaTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(BrisaExchangeTest, AnswersTheRequest) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

// With info, A's 0204 is three blocks minus one and four bytes a block; B's 0102 is two blocks
// minus one and two bytes.
INSTANTIATE_TEST_SUITE_P(
    SidPoll, BrisaExchangeTest,
    ::testing::Values(ExchangeCase{"34005000", "[" + kSidA + "][" + kSidB + "]\r\n"},
                      // With info: number of blocks minus one, bytes per block.
                      ExchangeCase{"34005080", "[" + kSidA + ",0204][" + kSidB + ",0102]\r\n"},
                      // The addressed bit names no tag in a poll.
                      ExchangeCase{"34005280", "[" + kSidA + ",0204][" + kSidB + ",0102]\r\n"},
                      // Not polls the firmware sends.
                      ExchangeCase{"34", "[x05]\r\n"}, ExchangeCase{"340050", "[x05]\r\n"},
                      ExchangeCase{"34005001", "[x05]\r\n"}, ExchangeCase{"34001800", "[x05]\r\n"},
                      ExchangeCase{"34005400", "[x05]\r\n"},
                      ExchangeCase{"3400500000", "[x05]\r\n"}));

// A's version 0102 and B's default 01 each come after a leading 00; B's block given as babe reads
// back as BABE; block 03 lies past A's three blocks; DEAD is too short for A's 4-byte blocks but a
// whole block for B; A's block 02 is the locked one.
INSTANTIATE_TEST_SUITE_P(
    Requests, BrisaExchangeTest,
    ::testing::Values(
        // Get Version: both tags answer unless one is named, and their answers differ.
        ExchangeCase{"180018", "[z]\r\n"}, ExchangeCase{"18001a" + kSidA, "[000102]\r\n"},
        ExchangeCase{"18001a" + kSidB, "[0001]\r\n"}, ExchangeCase{"18001a00000000", "[]\r\n"},
        ExchangeCase{"18001a1A2B", "[]\r\n"}, ExchangeCase{"18001a" + kSidA + "00", "[0102]\r\n"},
        // Get Block.
        ExchangeCase{"18000a" + kSidA + "01", "[0044556677]\r\n"},
        ExchangeCase{"18000a" + kSidB + "01", "[00BABE]\r\n"},
        ExchangeCase{"18000a" + kSidA + "03", "[0110]\r\n"},
        ExchangeCase{"18000a" + kSidA, "[0102]\r\n"}, ExchangeCase{"18000800", "[z]\r\n"},
        // Put Block and Put Block Lock: one block of the tag's own size.
        ExchangeCase{"18002a" + kSidA + "01DEADBEEF", "[00]\r\n"},
        ExchangeCase{"18002a" + kSidA + "02DEADBEEF", "[0112]\r\n"},
        ExchangeCase{"18002a" + kSidA + "03DEADBEEF", "[0110]\r\n"},
        ExchangeCase{"18002a" + kSidA + "01DEAD", "[0102]\r\n"},
        ExchangeCase{"18002a" + kSidB + "01DEAD", "[00]\r\n"},
        ExchangeCase{"18003a" + kSidB + "00F00D", "[00]\r\n"},
        ExchangeCase{"18003a" + kSidA + "02DEADBEEF", "[0112]\r\n"},
        // Lock Block.
        ExchangeCase{"180042" + kSidA + "00", "[00]\r\n"},
        ExchangeCase{"180042" + kSidA + "02", "[0111]\r\n"},
        ExchangeCase{"180042" + kSidB + "02", "[0110]\r\n"},
        // Quiet is never answered; codes the tags do not know are.
        ExchangeCase{"18005a" + kSidA, "[]\r\n"}, ExchangeCase{"180058", "[]\r\n"},
        ExchangeCase{"18007a" + kSidA, "[0101]\r\n"},
        ExchangeCase{"180052" + kSidA + "00", "[0101]\r\n"},
        // Not requests the firmware can send.
        ExchangeCase{"18", "[x05]\r\n"}, ExchangeCase{"1800", "[x05]\r\n"}));

// The put-with-lock writes block 0 and then locks it, so the next write fails with 0112 while the
// read still shows the locked data, and locking it again gives 0111.
TEST_F(BrisaTest, WritesStayAndLocksHold) {
  EXPECT_EQ(Exchange("18002a" + kSidA + "01DEADBEEF"), "[00]\r\n");
  EXPECT_EQ(Exchange("18000a" + kSidA + "01"), "[00DEADBEEF]\r\n");
  EXPECT_EQ(Exchange("18003a" + kSidA + "0001020304"), "[00]\r\n");
  EXPECT_EQ(Exchange("18002a" + kSidA + "00FFFFFFFF"), "[0112]\r\n");
  EXPECT_EQ(Exchange("18000a" + kSidA + "00"), "[0001020304]\r\n");
  EXPECT_EQ(Exchange("180042" + kSidA + "00"), "[0111]\r\n");
}

// Quieting A drops it from the poll and from requests naming no tag, yet requests naming its SID
// still get an answer; the unnamed quiet then silences B too.
TEST_F(BrisaTest, AQuietTagAnswersOnlyRequestsThatNameIt) {
  EXPECT_EQ(Exchange("18005a" + kSidA), "[]\r\n");
  EXPECT_EQ(Poll(), "[" + kSidB + "]\r\n");
  EXPECT_EQ(Exchange("180018"), "[0001]\r\n");
  EXPECT_EQ(Exchange("18001a" + kSidA), "[000102]\r\n");
  EXPECT_EQ(Exchange("180058"), "[]\r\n");
  EXPECT_EQ(Poll(), "[]\r\n");
}

// With another register setup the tags are silent rather than refused, and the ignored write
// leaves A's block 1 as it was.
TEST_F(BrisaTest, TagsHearNothingWhileTheChipIsSetForAnotherProtocol) {
  ASSERT_EQ(Exchange("100121"), "[00]\r\n");
  EXPECT_EQ(Poll(), "[]\r\n");
  EXPECT_EQ(Exchange("18002a" + kSidA + "01DEADBEEF"), "[]\r\n");
  // The set-up that selects Brisa.
  ASSERT_EQ(Exchange("1000210113"), "[00]\r\n");
  EXPECT_EQ(Exchange("18000a" + kSidA + "01"), "[0044556677]\r\n");
}

// A disabled chip answers x06 instead of passing requests to tags.
TEST_F(BrisaTest, DisabledChipRefusesThePoll) {
  ASSERT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Poll(), "[x06]\r\n");
  EXPECT_EQ(Exchange("18001a" + kSidA), "[x06]\r\n");
}

TEST_F(BrisaTest, AnEmptyFieldAnswersNothing) {
  MakeFromScenario(R"({"registers": {"01": "13"}})");
  EXPECT_EQ(Poll(), "[]\r\n");
  EXPECT_EQ(Exchange("180018"), "[]\r\n");
}

struct BadTag {
  nlohmann::json tag;
  std::string error;
};

void PrintTo(const BadTag& c, std::ostream* os) { *os << c.tag.dump(); }

class BrisaScenarioTest : public ::testing::TestWithParam<BadTag> {};

// A Brisa tag with every key right, `key` set to `value` (or dropped when `value` is null).
nlohmann::json TagWith(const std::string& key, const nlohmann::json& value) {
  // A valid tag with two 2-byte blocks, so each block takes 4 hex digits and locked indexes run
  // from 0 to 1.
  nlohmann::json tag = {
      {"type", "brisa"}, {"sid", "1A2B3C4D"}, {"block_size", 2}, {"blocks", {"0011", "2233"}}};
  if (value.is_null()) {
    tag.erase(key);
  } else {
    tag[key] = value;
  }
  return tag;
}

TEST_P(BrisaScenarioTest, IsRefusedWithItsPlace) {
  Scenario scenario;
  std::string error;
  // A valid first tag with SID 5E6F7081 comes before the tested one, so errors name tags[1] and a
  // repeated SID in lower case is caught.
  const nlohmann::json field = {{"tags", {TagWith("sid", "5E6F7081"), GetParam().tag}}};
  EXPECT_EQ(scenario.Parse(field.dump(), error), 1);
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, BrisaScenarioTest,
    ::testing::Values(
        BadTag{TagWith("sid", "5E6F708"), "tags[1].sid: expected a text of 8 hex digits"},
        BadTag{TagWith("sid", "5e6f7081"), "tags[1].sid: the SID of an earlier tag too"},
        BadTag{TagWith("sid", nullptr), "tags[1]: missing \"sid\""},
        BadTag{TagWith("version", ""),
               "tags[1].version: expected a text of an even number (2 to 16) of hex digits"},
        BadTag{TagWith("version", "010203040506070809"),
               "tags[1].version: expected a text of an even number (2 to 16) of hex digits"},
        BadTag{TagWith("block_size", 0),
               "tags[1].block_size: expected a whole number from 1 to 32"},
        BadTag{TagWith("blocks", {"0011", "22"}),
               "tags[1].blocks[1]: expected a text of 4 hex digits"},
        BadTag{TagWith("locked", {2}), "tags[1].locked[0]: expected a whole number from 0 to 1"},
        BadTag{TagWith("rssi", "5B"), "tags[1]: unknown key \"rssi\""}));

// Hex texts become bytes, lower case included; locked indexes become one flag per block; a missing
// version reads as the single byte 01; a new tag is not quiet.
TEST(BrisaScenarioReadTest, KeepsBlocksAsWrittenAndVersionDefaultsTo01) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse(kField, error), 0) << error;
  const auto& tags = scenario.Field().brisa;
  ASSERT_EQ(tags.size(), 2U);
  EXPECT_EQ(tags[0].sid, (std::vector<std::uint8_t>{0x1A, 0x2B, 0x3C, 0x4D}));
  EXPECT_EQ(tags[0].version, (std::vector<std::uint8_t>{0x01, 0x02}));
  EXPECT_EQ(tags[0].locked, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(tags[1].version, std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(tags[1].blocks, (std::vector<std::vector<std::uint8_t>>{{0xCA, 0xFE}, {0xBA, 0xBE}}));
  EXPECT_FALSE(tags[1].quiet);
}

}  // namespace
}  // namespace corvex::board
