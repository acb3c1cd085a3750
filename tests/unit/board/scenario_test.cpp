/*
 * Checks how a Scenario reads a JSON description of the board's firmware version, register presets
 * and field of tags, through Load from a file or Parse from text. A fixture gives each test a
 * temporary file path and removes that path afterwards. One value-parameterised suite primes a
 * scenario with a good document and then feeds it broken ones. It expects the exact error naming
 * the place and the earlier settings left untouched. Another suite adds one tag twice to check
 * that identities must be unique. The last tests load every shipped example from the directory
 * named by CORVEX_EXAMPLE_SCENARIOS.
 */
#include "scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

namespace corvex::board {
namespace {

using Presets = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Each test gets one path under the system temporary directory, and the process id in its name
// keeps two runs at once from sharing a file.
class ScenarioFileTest : public ::testing::Test {
 protected:
  // Removing a path that was never written only returns false, so tests that never call Write
  // still end without error.
  ~ScenarioFileTest() override { std::filesystem::remove(path_); }

  // The unnamed stream is flushed and closed at the end of this statement, so the text is on disk
  // before Load reads it.
  void Write(const std::string& content) { std::ofstream(path_) << content; }

  const std::filesystem::path path_ =
      std::filesystem::temp_directory_path() /
      ("corvex-board-scenario-" + std::to_string(getpid()) + ".json");
};

// A complete document with hex text in both cases; the first tag sets every optional key and the
// second leaves the optional ones out.
TEST_F(ScenarioFileTest, ReadsVersionRegistersAndTags) {
  Write(R"({
    "version": "V2.0 beta",
    "registers": {"0C": "A5", "1c": "6b"},
    "tags": [
      {"type": "15693", "uid": "E007000012345678", "dsfid": "0A", "afi": "12",
       "block_size": 4, "blocks": ["11223344", "aabbccdd", "00000000"], "locked": [2, 0],
       "rssi": "5B"},
      {"type": "15693", "uid": "e004015000a1b2cd", "dsfid": "00", "afi": "00",
       "block_size": 2, "blocks": ["0102"]}
    ]
  })");
  Scenario scenario;
  std::string error;
  // Load returns 0 on success and 1 on failure, and on failure it fills error, which is streamed
  // here so a failure shows why.
  ASSERT_EQ(scenario.Load(path_, error), 0) << error;
  EXPECT_EQ(scenario.FirmwareVersion(), "V2.0 beta");
  // Register keys and values are hex text read without regard to case, so "1c": "6b" becomes the
  // pair 0x1C, 0x6B.
  EXPECT_EQ(scenario.RegisterPresets(), (Presets{{0x0C, 0xA5}, {0x1C, 0x6B}}));
  const auto& tags = scenario.Field().iso15693;
  ASSERT_EQ(tags.size(), 2U);
  EXPECT_EQ(tags[0].uid, 0xE007000012345678U);
  // The manufacturer is the byte after the leading E0 of the UID: E0 07 00 ... gives 0x07.
  EXPECT_EQ(tags[0].Manufacturer(), 0x07);
  // dsfid and afi are held with a lock flag, and the file leaves them unlocked.
  EXPECT_EQ(tags[0].dsfid, (Iso15693Tag::LockableByte{0x0A, false}));
  EXPECT_EQ(tags[0].afi, (Iso15693Tag::LockableByte{0x12, false}));
  EXPECT_EQ(tags[0].blockSize, 4U);
  // Kept in memory order: least significant byte first.
  EXPECT_EQ(tags[0].blocks, (std::vector<std::vector<std::uint8_t>>{
                                {0x44, 0x33, 0x22, 0x11}, {0xDD, 0xCC, 0xBB, 0xAA}, {0, 0, 0, 0}}));
  // locked lists block numbers rather than flags, so [2, 0] over three blocks marks blocks 0 and 2
  // and leaves block 1 open.
  EXPECT_EQ(tags[0].locked, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(tags[0].rssi, 0x5B);
  // Every tag read from a scenario starts in the ready state.
  EXPECT_EQ(tags[0].state, Iso15693Tag::State::kReady);
  EXPECT_EQ(tags[1].uid, 0xE004015000A1B2CDU);
  // Without "locked", every block, here the only one, is unlocked.
  EXPECT_EQ(tags[1].locked, std::vector<bool>{false});
  // Without "rssi", the tag takes the class default.
  EXPECT_EQ(tags[1].rssi, Iso15693Tag::kDefaultRssi);
}

// Load prefixes each Parse error with the file path and a colon, then names the key path inside
// the document.
TEST_F(ScenarioFileTest, ErrorNamesFileAndPlace) {
  // The uid has 8 hex digits where 16 are required.
  Write(R"({"tags": [{"type": "15693", "uid": "E0070000", "dsfid": "00", "afi": "00",
                      "block_size": 4, "blocks": ["00000000"]}]})");
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Load(path_, error), 1);
  EXPECT_EQ(error, path_.string() + ": tags[0].uid: expected a text of 16 hex digits");
}

TEST_F(ScenarioFileTest, SyntaxErrorNamesLineAndColumn) {
  Write("{\n  \"version\": \"V1.0\",\n  \"registers\": {\"0C\" \"A5\"}\n}\n");
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Load(path_, error), 1);
  // A find result of 0 means the error begins with this prefix.
  EXPECT_EQ(error.find(path_.string() + ": not valid JSON: "), 0U) << error;
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// Nothing has been written yet, so the path does not exist and the message ends with the system's
// text for that case.
TEST_F(ScenarioFileTest, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Load(path_, error), 1);
  EXPECT_EQ(error, "cannot read scenario file " + path_.string() + ": No such file or directory");

  // A directory at the path gets its own message instead of the system's read error.
  std::filesystem::create_directory(path_);
  EXPECT_EQ(scenario.Load(path_, error), 1);
  EXPECT_EQ(error, "scenario " + path_.string() + " is a directory, not a file");
  // The directory is removed here; the fixture's destructor then finds nothing left at the path.
  std::filesystem::remove(path_);
}

// An empty object is a valid scenario: no presets, firmware version "V1.0" and an empty field.
TEST(ScenarioTest, DefaultsWithoutSettings) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse("{}", error), 0) << error;
  EXPECT_TRUE(scenario.RegisterPresets().empty());
  EXPECT_EQ(scenario.FirmwareVersion(), "V1.0");
  EXPECT_TRUE(scenario.Field().iso15693.empty());
}

// One rejected document and the whole error Parse must give; unlike Load, Parse adds no file name.
struct BadScenario {
  std::string json;
  std::string error;
};

// Makes gtest print a failing case as its JSON text.
void PrintTo(const BadScenario& c, std::ostream* os) { *os << c.json; }

class BadScenarioTest : public ::testing::TestWithParam<BadScenario> {};

// A field of the one tag, but `key` set to `value` (or dropped when `value` is null).
std::string OneTagWith(nlohmann::json tag, const std::string& key, const nlohmann::json& value) {
  if (value.is_null()) {
    tag.erase(key);
  } else {
    tag[key] = value;
  }
  // The one tag is wrapped as the only entry of "tags" and serialised back to text for Parse.
  return nlohmann::json{{"tags", nlohmann::json::array({tag})}}.dump();
}

// An ISO 15693 tag with every key right, but one.
std::string TagWith(const std::string& key, const nlohmann::json& value) {
  return OneTagWith({{"type", "15693"},
                     {"uid", "E007000012345678"},
                     {"dsfid", "00"},
                     {"afi", "00"},
                     {"block_size", 4},
                     {"blocks", {"00000000", "11111111"}}},
                    key, value);
}

// An ISO 14443A card of ISO 14443-4 with every key right, but one.
std::string CardAWith(const std::string& key, const nlohmann::json& value) {
  return OneTagWith(
      {{"type", "14443A"}, {"uid", "04A1B2C3D4E5F6"}, {"sak", "20"}, {"ats", "0575778002"}}, key,
      value);
}

// A refused document must change nothing: the version and presets from the first Parse survive,
// and the field stays empty because that document had no tags.
TEST_P(BadScenarioTest, IsRefusedWithItsPlaceAndLeavesTheScenarioAsItWas) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse(R"({"version": "V9", "registers": {"0C": "A5"}})", error), 0);
  EXPECT_EQ(scenario.Parse(GetParam().json, error), 1);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(scenario.FirmwareVersion(), "V9");
  EXPECT_EQ(scenario.RegisterPresets(), (Presets{{0x0C, 0xA5}}));
  EXPECT_EQ(scenario.Field(), TagField{});
}

// The document must be one object whose keys are all known. Register addresses are exactly two hex
// digits from 00 to 1F, and a type given as a number is echoed without quotes.
INSTANTIATE_TEST_SUITE_P(
    TopLevel, BadScenarioTest,
    ::testing::Values(
        BadScenario{"[]", "expected one JSON object"},
        // Well-formed, but beyond what a double holds: refused, not thrown out of the board.
        BadScenario{R"({"version": 2E004015000})",
                    "not valid JSON: number overflow parsing '2E004015000'"},
        BadScenario{R"({"tag": []})", "unknown key \"tag\""},
        BadScenario{R"({"version": ""})", "version: expected a non-empty text"},
        BadScenario{R"({"version": 1})", "version: expected a non-empty text"},
        BadScenario{R"({"registers": ["0C", "A5"]})", "registers: expected an object"},
        BadScenario{R"({"registers": {"20": "00"}})",
                    "registers: \"20\" is not a register address (two hex digits, 00 to 1F)"},
        BadScenario{R"({"registers": {"C": "00"}})",
                    "registers: \"C\" is not a register address (two hex digits, 00 to 1F)"},
        BadScenario{R"({"registers": {"0C": "100"}})",
                    "registers.0C: expected a text of 2 hex digits"},
        BadScenario{R"({"registers": {"0C": 165}})",
                    "registers.0C: expected a text of 2 hex digits"},
        BadScenario{R"({"tags": {}})", "tags: expected a list of tags"},
        BadScenario{R"({"tags": ["15693"]})", "tags[0]: expected an object"},
        BadScenario{R"({"tags": [{"uid": "E007000012345678"}]})", "tags[0]: missing \"type\""},
        BadScenario{R"({"tags": [{"type": "14443C"}]})",
                    "tags[0].type: unknown tag type \"14443C\""},
        BadScenario{R"({"tags": [{"type": 15693}]})", "tags[0].type: unknown tag type 15693"}));

// block_size runs from 1 to 32 bytes and each block needs twice as many hex digits, so 4 asks for
// 8. There are 1 to 256 blocks, and a locked entry must name an existing block, so with two blocks
// {2} is out of range.
INSTANTIATE_TEST_SUITE_P(
    Iso15693Tags, BadScenarioTest,
    ::testing::Values(
        BadScenario{TagWith("dsfid", nullptr), "tags[0]: missing \"dsfid\""},
        BadScenario{TagWith("blocks", nullptr), "tags[0]: missing \"blocks\""},
        BadScenario{TagWith("colour", "red"), "tags[0]: unknown key \"colour\""},
        BadScenario{TagWith("uid", "E0070000"), "tags[0].uid: expected a text of 16 hex digits"},
        BadScenario{TagWith("uid", "E00700001234567G"),
                    "tags[0].uid: expected a text of 16 hex digits"},
        BadScenario{TagWith("dsfid", 0), "tags[0].dsfid: expected a text of 2 hex digits"},
        BadScenario{TagWith("afi", "0"), "tags[0].afi: expected a text of 2 hex digits"},
        BadScenario{TagWith("block_size", 0),
                    "tags[0].block_size: expected a whole number from 1 to 32"},
        BadScenario{TagWith("block_size", 33),
                    "tags[0].block_size: expected a whole number from 1 to 32"},
        BadScenario{TagWith("block_size", "4"),
                    "tags[0].block_size: expected a whole number from 1 to 32"},
        BadScenario{TagWith("blocks", nlohmann::json::array()),
                    "tags[0].blocks: expected a list of 1 to 256 blocks"},
        BadScenario{TagWith("blocks", "00000000"),
                    "tags[0].blocks: expected a list of 1 to 256 blocks"},
        BadScenario{TagWith("blocks", {"00000000", "001122"}),
                    "tags[0].blocks[1]: expected a text of 8 hex digits"},
        BadScenario{TagWith("locked", {2}),
                    "tags[0].locked[0]: expected a whole number from 0 to 1"},
        BadScenario{TagWith("locked", {1, "0"}),
                    "tags[0].locked[1]: expected a whole number from 0 to 1"},
        BadScenario{TagWith("locked", 1), "tags[0].locked: expected a list of block numbers"},
        BadScenario{TagWith("rssi", "5"), "tags[0].rssi: expected a text of 2 hex digits"}));

// A UID has 4, 7 or 10 bytes. ATS is required exactly when the SAK has bit 0x20 set, and its first
// byte must equal its length: "0475778002" is five bytes but starts with 04.
INSTANTIATE_TEST_SUITE_P(
    Iso14443ACards, BadScenarioTest,
    ::testing::Values(
        BadScenario{CardAWith("sak", nullptr), "tags[0]: missing \"sak\""},
        BadScenario{CardAWith("atqb", "00"), "tags[0]: unknown key \"atqb\""},
        BadScenario{CardAWith("uid", "04A1B2"),
                    "tags[0].uid: expected a text of 8, 14 or 20 hex digits"},
        BadScenario{CardAWith("uid", "04A1B2C3D4E5F607080910"),
                    "tags[0].uid: expected a text of 8, 14 or 20 hex digits"},
        BadScenario{CardAWith("sak", "2"), "tags[0].sak: expected a text of 2 hex digits"},
        BadScenario{CardAWith("ats", nullptr), "tags[0].ats: missing: the SAK says ISO 14443-4"},
        BadScenario{CardAWith("sak", "08"),
                    "tags[0].ats: given, but the SAK lacks bit 20 (ISO 14443-4)"},
        BadScenario{CardAWith("ats", "0475778002"),
                    "tags[0].ats: its first byte (TL) must count its bytes, itself included"},
        BadScenario{CardAWith("ats", ""),
                    "tags[0].ats: expected a text of an even number (2 to 64) of hex digits"},
        BadScenario{CardAWith("ats", "057577800"),
                    "tags[0].ats: expected a text of an even number (2 to 64) of hex digits"}));

// An ISO 14443B card by its parts with every key right, but one.
std::string CardBWith(const std::string& key, const nlohmann::json& value) {
  return OneTagWith({{"type", "14443B"},
                     {"pupi", "11223344"},
                     {"app_data", "00000001"},
                     {"protocol_info", "008111"}},
                    key, value);
}

// A 14443B card is given either as one 12-byte "atqb" or as pupi (4 bytes), app_data (4) and
// protocol_info (3), never both. With no keys at all, "pupi" is reported missing first.
INSTANTIATE_TEST_SUITE_P(
    Iso14443BCards, BadScenarioTest,
    ::testing::Values(
        BadScenario{CardBWith("atqb", "501122334400000001008111"),
                    "tags[0]: either \"atqb\" or its parts, not both"},
        BadScenario{CardBWith("app_data", nullptr), "tags[0]: missing \"app_data\""},
        BadScenario{R"({"tags": [{"type": "14443B"}]})", "tags[0]: missing \"pupi\""},
        BadScenario{R"({"tags": [{"type": "14443B", "atqb": "5011223344000000010081"}]})",
                    "tags[0].atqb: expected a text of 24 hex digits"},
        BadScenario{CardBWith("pupi", "112233"), "tags[0].pupi: expected a text of 8 hex digits"},
        BadScenario{CardBWith("protocol_info", "0081111"),
                    "tags[0].protocol_info: expected a text of 6 hex digits"},
        BadScenario{CardBWith("afi", "00"), "tags[0]: unknown key \"afi\""}));

// A FeliCa card with every key right, but one.
std::string FeliCaWith(const std::string& key, const nlohmann::json& value) {
  return OneTagWith({{"type", "felica"}, {"idm", "0102030405060708"}, {"pmm", "1112131415161718"}},
                    key, value);
}

// IDm and PMm are 8 bytes each, and the type must be written exactly "felica".
INSTANTIATE_TEST_SUITE_P(
    FeliCaCards, BadScenarioTest,
    ::testing::Values(
        BadScenario{FeliCaWith("pmm", nullptr), "tags[0]: missing \"pmm\""},
        BadScenario{FeliCaWith("idm", "01020304"), "tags[0].idm: expected a text of 16 hex digits"},
        BadScenario{FeliCaWith("pmm", 1), "tags[0].pmm: expected a text of 16 hex digits"},
        BadScenario{FeliCaWith("system_code", "88B4"), "tags[0]: unknown key \"system_code\""},
        BadScenario{R"({"tags": [{"type": "FeliCa"}]})",
                    "tags[0].type: unknown tag type \"FeliCa\""}));

// The tag is given as a whole one-tag document, as the helpers build it.
struct TwinCase {
  std::string field;  // one tag, which the test adds twice
  std::string error;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.field; }

class TwinTagTest : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TwinTagTest, TwoTagsOfATypeCannotShareTheirIdentity) {
  auto field = nlohmann::json::parse(GetParam().field);
  // The copy is appended after the original, so the clash is reported at tags[1].
  field["tags"].push_back(field["tags"][0]);
  Scenario scenario;
  std::string error;
  EXPECT_EQ(scenario.Parse(field.dump(), error), 1);
  EXPECT_EQ(error, GetParam().error);
}

// Identity is per type: UID for 15693 and 14443A, PUPI for 14443B, IDm for FeliCa. A PUPI inside a
// whole ATQB is reported at "atqb".
INSTANTIATE_TEST_SUITE_P(
    Types, TwinTagTest,
    ::testing::Values(
        TwinCase{TagWith("rssi", "5B"), "tags[1].uid: the UID of an earlier tag too"},
        TwinCase{CardAWith("uid", "11223344"), "tags[1].uid: the UID of an earlier tag too"},
        TwinCase{CardBWith("pupi", "A1B2C3D4"), "tags[1].pupi: the PUPI of an earlier tag too"},
        TwinCase{R"({"tags": [{"type": "14443B", "atqb": "501122334400000001008111"}]})",
                 "tags[1].atqb: the PUPI of an earlier tag too"},
        TwinCase{FeliCaWith("pmm", "0000000000000000"),
                 "tags[1].idm: the IDm of an earlier tag too"}));

// An "atqb" is taken byte for byte, while parts are joined after a leading 0x50.
TEST(ScenarioTest, ReadsIso14443BCardsWholeOrByTheirParts) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse(R"({"tags": [
    {"type": "14443B", "atqb": "611122334400000001008111"},
    {"type": "14443B", "pupi": "a1b2c3d4", "app_data": "12ABCD02", "protocol_info": "917183"}]})",
                           error),
            0)
      << error;
  const auto& cards = scenario.Field().iso14443b;
  ASSERT_EQ(cards.size(), 2U);
  // Taken as it stands, even when it is no ATQB a host would accept.
  EXPECT_EQ(cards[0].atqb, (std::array<std::uint8_t, 12>{0x61, 0x11, 0x22, 0x33, 0x44, 0x00, 0x00,
                                                         0x00, 0x01, 0x00, 0x81, 0x11}));
  // The parts trace as 0x50, then pupi A1 B2 C3 D4, app_data 12 AB CD 02 and protocol_info 91 71
  // 83, for 12 bytes.
  EXPECT_EQ(cards[1].atqb, (std::array<std::uint8_t, 12>{0x50, 0xA1, 0xB2, 0xC3, 0xD4, 0x12, 0xAB,
                                                         0xCD, 0x02, 0x91, 0x71, 0x83}));
  // 14443B cards start idle.
  EXPECT_EQ(cards[1].state, Iso14443BCard::State::kIdle);
}

TEST(ScenarioTest, ReadsFeliCaCards) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(
      scenario.Parse(
          R"({"tags": [{"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"}]})",
          error),
      0)
      << error;
  ASSERT_EQ(scenario.Field().felica.size(), 1U);
  // A FeliCaCard holds IDm then PMm, each in the byte order of its text.
  EXPECT_EQ(scenario.Field().felica[0],
            (FeliCaCard{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
                        {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}}));
}

TEST(ScenarioTest, ReadsIso14443ACards) {
  Scenario scenario;
  std::string error;
  ASSERT_EQ(scenario.Parse(R"({"tags": [
    {"type": "14443A", "uid": "04a1b2c3d4e5f6", "sak": "20", "ats": "0575778002"},
    {"type": "14443A", "uid": "11223344", "sak": "08"},
    {"type": "15693", "uid": "E007000012345678", "dsfid": "00", "afi": "00", "block_size": 4,
     "blocks": ["00000000"]}]})",
                           error),
            0)
      << error;
  const auto& cards = scenario.Field().iso14443a;
  ASSERT_EQ(cards.size(), 2U);
  // A 14443A UID keeps the order of its text, unlike 15693 blocks, which are stored reversed.
  EXPECT_EQ(cards[0].uid, (std::vector<std::uint8_t>{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  EXPECT_EQ(cards[0].sak, 0x20);
  EXPECT_EQ(cards[0].ats, (std::vector<std::uint8_t>{0x05, 0x75, 0x77, 0x80, 0x02}));
  // 14443A cards start halted, unlike 15693 tags (ready) and 14443B cards (idle).
  EXPECT_EQ(cards[0].state, Iso14443ACard::State::kHalted);
  EXPECT_EQ(cards[1].uid, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_TRUE(cards[1].ats.empty());
  // Each type is sorted into its own list, so the 15693 tag in the middle of the list does not
  // appear among the 14443A cards.
  EXPECT_EQ(scenario.Field().iso15693.size(), 1U);
}

// Every shipped example is a valid scenario, and the default field is the one built in.
TEST(ExampleScenarioTest, EveryExampleLoads) {
  std::set<std::string> names;
  // CORVEX_EXAMPLE_SCENARIOS is a directory path supplied to the build.
  for (const auto& entry : std::filesystem::directory_iterator(CORVEX_EXAMPLE_SCENARIOS)) {
    Scenario scenario;
    std::string error;
    EXPECT_EQ(scenario.Load(entry.path(), error), 0) << error;
    names.insert(entry.path().filename().string());
  }
  // Comparing the full set of names makes an added or removed example fail until this list is
  // updated.
  EXPECT_EQ(names, (std::set<std::string>{"benchmark-32-tags.json", "brisa-epc.json",
                                          "default.json", "empty.json", "find-tags.json"}));
}

TEST(ExampleScenarioTest, TheFieldsHoldWhatTheirNamesPromise) {
  // Returns 0 tags after a failed load as well, and the EXPECT inside the lambda reports that
  // failure.
  const auto tagsIn = [](const std::string& name) {
    Scenario scenario;
    std::string error;
    EXPECT_EQ(scenario.Load(std::filesystem::path(CORVEX_EXAMPLE_SCENARIOS) / name, error), 0);
    return scenario.Field().iso15693.size();
  };
  EXPECT_EQ(tagsIn("benchmark-32-tags.json"), 32U);
  EXPECT_EQ(tagsIn("empty.json"), 0U);
  Scenario fromFile;
  std::string error;
  ASSERT_EQ(fromFile.Load(std::filesystem::path(CORVEX_EXAMPLE_SCENARIOS) / "default.json", error),
            0);
  // The built-in default must equal default.json field for field.
  EXPECT_EQ(Scenario::Default().Field(), fromFile.Field());
  EXPECT_GE(fromFile.Field().iso15693.size(), 2U);
  // Every protocol the board answers has cards in the default field.
  EXPECT_GE(fromFile.Field().iso14443a.size(), 2U);
  EXPECT_GE(fromFile.Field().iso14443b.size(), 2U);
  EXPECT_GE(fromFile.Field().felica.size(), 2U);
  EXPECT_GE(fromFile.Field().brisa.size(), 1U);
  EXPECT_GE(fromFile.Field().epc.size(), 1U);

  // error is reused from the default load; it is only written when a load fails.
  Scenario brisaEpc;
  ASSERT_EQ(
      brisaEpc.Load(std::filesystem::path(CORVEX_EXAMPLE_SCENARIOS) / "brisa-epc.json", error), 0);
  EXPECT_TRUE(brisaEpc.Field().iso15693.empty());
  EXPECT_EQ(brisaEpc.Field().brisa.size(), 2U);
  EXPECT_EQ(brisaEpc.Field().epc.size(), 2U);
}

}  // namespace
}  // namespace corvex::board
