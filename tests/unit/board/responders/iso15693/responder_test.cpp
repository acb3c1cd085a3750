#include "responders/iso15693/responder.h"

#include <gtest/gtest.h>

#include <map>

#include "board_fixture.h"

namespace corvex::board {
namespace {

// Three tags: A (manufacturer 07, slot 8, block 0 locked), B and C sharing slot D.
constexpr std::string_view kField = R"({
  "registers": {"01": "00"},
  "tags": [
    {"type": "15693", "uid": "E007000012345678", "dsfid": "00", "afi": "00", "block_size": 4,
     "blocks": ["C0FFEE00", "11223344", "55667788", "99AABBCC"], "locked": [0], "rssi": "5B"},
    {"type": "15693", "uid": "E004015000A1B2CD", "dsfid": "01", "afi": "12", "block_size": 4,
     "blocks": ["4F4B2101", "00000000"], "rssi": "4A"},
    {"type": "15693", "uid": "E016000000C0FFED", "dsfid": "00", "afi": "00", "block_size": 8,
     "blocks": ["0123456789ABCDEF", "FEDCBA9876543210"], "rssi": "52"}
  ]})";

// The UIDs as they cross the air, least significant byte first.
const std::string kUidA = "78563412000007E0";
const std::string kUidB = "CDB2A100500104E0";
const std::string kUidC = "EDFFC000000016E0";

const std::string kTagA = "[" + kUidA + ",5B]";
const std::string kTagB = "[" + kUidB + ",4A]";
const std::string kTagC = "[" + kUidC + ",52]";
const std::string kCollisionBC = "[z,52]";

// An inventory reply: the given groups in their slots, every other slot empty.
std::string Slots(const std::map<int, std::string>& groups) {
  std::string reply;
  for (int slot = 0; slot < 16; ++slot) {
    const auto group = groups.find(slot);
    reply += group == groups.end() ? "[]" : group->second;
  }
  return reply + "\r\n";
}

const std::string kNobody = Slots({});
const std::string kEveryone = Slots({{8, kTagA}, {13, kCollisionBC}});

class Iso15693Test : public BoardTest {
 protected:
  Iso15693Test() { MakeFromScenario(kField); }

  std::string Inventory() { return Exchange("14040100"); }
};

class Iso15693ExchangeTest : public Iso15693Test,
                             public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Iso15693ExchangeTest, AnswersTheRequest) {
  EXPECT_EQ(Exchange(GetParam().payload), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Inventory, Iso15693ExchangeTest,
    ::testing::Values(ExchangeCase{"14040100", kEveryone},
                      // AFI: each nibble of 0 stands for any family or sub-family.
                      ExchangeCase{"1414011200", Slots({{13, kTagB}})},
                      ExchangeCase{"1414011000", Slots({{13, kTagB}})},
                      ExchangeCase{"1414010200", Slots({{13, kTagB}})},
                      ExchangeCase{"1414011300", kNobody}, ExchangeCase{"1414010000", kEveryone},
                      // One slot: everybody at once, the RSSI parts at their strongest.
                      ExchangeCase{"14240100", "[z,5B]\r\n"},
                      ExchangeCase{"1434011200", kTagB + "\r\n"},
                      ExchangeCase{"1434011300", "[]\r\n"},
                      // A mask picks the tags whose UID ends in it; the slot is the next four bits.
                      ExchangeCase{"1404010408", Slots({{7, kTagA}})},
                      ExchangeCase{"14040108CD", Slots({{2, kTagB}})},
                      ExchangeCase{"1424014078563412000007E0", kTagA + "\r\n"},
                      // Not inventories the firmware can send.
                      ExchangeCase{"14", "[x05]\r\n"}, ExchangeCase{"1404", "[x05]\r\n"},
                      ExchangeCase{"140401", "[x05]\r\n"}, ExchangeCase{"14000100", "[x05]\r\n"},
                      ExchangeCase{"14040200", "[x05]\r\n"}, ExchangeCase{"14140112", "[x05]\r\n"},
                      ExchangeCase{"14040104", "[x05]\r\n"},
                      ExchangeCase{"1404010000", "[x05]\r\n"},
                      ExchangeCase{"1404013D0000000000000000", "[x05]\r\n"},
                      ExchangeCase{"142401410000000000000000", "[x05]\r\n"}));

INSTANTIATE_TEST_SUITE_P(
    Requests, Iso15693ExchangeTest,
    ::testing::Values(
        // Read Single Block; the option flag adds the block's security status.
        ExchangeCase{"182020" + kUidA + "01", "[0044332211]\r\n"},
        ExchangeCase{"186020" + kUidA + "00", "[000100EEFFC0]\r\n"},
        ExchangeCase{"182020" + kUidA + "04", "[0110]\r\n"},
        ExchangeCase{"182020" + kUidA, "[0102]\r\n"},
        ExchangeCase{"182020" + kUidC + "01", "[001032547698BADCFE]\r\n"},
        // Read Multiple Blocks: first block, number of blocks minus one.
        ExchangeCase{"182023" + kUidA + "0101", "[004433221188776655]\r\n"},
        ExchangeCase{"186023" + kUidA + "0001", "[000100EEFFC00044332211]\r\n"},
        ExchangeCase{"182023" + kUidA + "0301", "[0110]\r\n"},
        // Write Single Block.
        ExchangeCase{"182021" + kUidA + "0144332211", "[00]\r\n"},
        ExchangeCase{"182021" + kUidA + "0044332211", "[0112]\r\n"},
        ExchangeCase{"182021" + kUidA + "0444332211", "[0110]\r\n"},
        ExchangeCase{"182021" + kUidA + "01443322", "[0102]\r\n"},
        ExchangeCase{"182021" + kUidC + "0144332211", "[0102]\r\n"},
        // Lock Block.
        ExchangeCase{"182022" + kUidA + "01", "[00]\r\n"},
        ExchangeCase{"182022" + kUidA + "00", "[0111]\r\n"},
        ExchangeCase{"182022" + kUidA + "09", "[0110]\r\n"},
        // Get System Info: flags, info flags, UID, DSFID, AFI, blocks - 1, size - 1, IC.
        ExchangeCase{"18202B" + kUidA, "[000F" + kUidA + "0000030301]\r\n"},
        ExchangeCase{"18202B" + kUidC, "[000F" + kUidC + "0000010701]\r\n"},
        ExchangeCase{"18202B" + kUidA + "00", "[0102]\r\n"},
        // Get Multiple Block Security Status.
        ExchangeCase{"18202C" + kUidA + "0003", "[0001000000]\r\n"},
        ExchangeCase{"18202C" + kUidA + "0204", "[0110]\r\n"},
        // Commands the tags do not support.
        ExchangeCase{"18202D" + kUidA, "[0101]\r\n"},
        ExchangeCase{"182024" + kUidA + "000044332211", "[0101]\r\n"},
        // Custom commands of manufacturer 07 (Write Two Blocks, Lock Two Blocks).
        ExchangeCase{"1820A207" + kUidA + "014433221188776655", "[00]\r\n"},
        ExchangeCase{"1820A207" + kUidA + "004433221188776655", "[0112]\r\n"},
        ExchangeCase{"1820A207" + kUidA + "034433221188776655", "[0110]\r\n"},
        ExchangeCase{"1820A207" + kUidA + "0144332211", "[0102]\r\n"},
        ExchangeCase{"1820A307" + kUidA + "01", "[00]\r\n"},
        ExchangeCase{"1820A307" + kUidA + "00", "[0111]\r\n"},
        ExchangeCase{"1820A307" + kUidA + "03", "[0110]\r\n"},
        ExchangeCase{"1820A407" + kUidA, "[0101]\r\n"},
        // Another manufacturer's tag hears its own code but knows no such command; tags of
        // other manufacturers ignore the request.
        ExchangeCase{"1820A204" + kUidB + "004433221188776655", "[0101]\r\n"},
        ExchangeCase{"1820A207" + kUidB + "004433221188776655", "[]\r\n"},
        ExchangeCase{"1800A2", "[]\r\n"},
        // Nobody answers: an unknown UID, a UID cut short, a select flag with none selected,
        // Stay Quiet and Select without a UID.
        ExchangeCase{"182020010203040506070800", "[]\r\n"}, ExchangeCase{"182020785634", "[]\r\n"},
        ExchangeCase{"18102000", "[]\r\n"}, ExchangeCase{"180002", "[]\r\n"},
        ExchangeCase{"180025", "[]\r\n"},
        // Stay Quiet is never answered.
        ExchangeCase{"182002" + kUidA, "[]\r\n"},
        // Non-addressed: equal answers read as one, different ones collide.
        ExchangeCase{"18002700", "[00]\r\n"}, ExchangeCase{"180026", "[00]\r\n"},
        ExchangeCase{"180001", "[0101]\r\n"}, ExchangeCase{"18002000", "[z]\r\n"},
        // Not requests the firmware sends through "18".
        ExchangeCase{"18", "[x05]\r\n"}, ExchangeCase{"1800", "[x05]\r\n"},
        ExchangeCase{"18040100", "[x05]\r\n"}));

TEST_F(Iso15693Test, WrittenBlocksReadBack) {
  EXPECT_EQ(Exchange("182021" + kUidA + "01DDCCBBAA"), "[00]\r\n");
  EXPECT_EQ(Exchange("1820A207" + kUidA + "024433221188776655"), "[00]\r\n");
  EXPECT_EQ(Exchange("182023" + kUidA + "0102"), "[00DDCCBBAA4433221188776655]\r\n");
}

TEST_F(Iso15693Test, LockedBlocksKeepTheirDataAndShowInTheSecurityStatus) {
  EXPECT_EQ(Exchange("1820A307" + kUidA + "02"), "[00]\r\n");
  EXPECT_EQ(Exchange("182021" + kUidA + "0344332211"), "[0112]\r\n");
  EXPECT_EQ(Exchange("1820A207" + kUidA + "014433221188776655"), "[0112]\r\n");
  EXPECT_EQ(Exchange("182023" + kUidA + "0102"), "[004433221188776655CCBBAA99]\r\n");
  EXPECT_EQ(Exchange("18202C" + kUidA + "0003"), "[0001000101]\r\n");
}

struct SettingCase {
  std::string name;
  std::string write;  // command code
  std::string lock;
  std::string infoAfter;  // DSFID and AFI in Get System Info after writing 33 then 44
};

class LockedSettingTest : public Iso15693Test, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(LockedSettingTest, RefusesWritesOnceLocked) {
  const SettingCase& c = GetParam();
  EXPECT_EQ(Exchange("1820" + c.write + kUidA + "33"), "[00]\r\n");
  EXPECT_EQ(Exchange("1820" + c.lock + kUidA), "[00]\r\n");
  EXPECT_EQ(Exchange("1820" + c.write + kUidA + "44"), "[0112]\r\n");
  EXPECT_EQ(Exchange("1820" + c.lock + kUidA), "[0111]\r\n");
  EXPECT_EQ(Exchange("18202B" + kUidA), "[000F" + kUidA + c.infoAfter + "030301]\r\n");
}

INSTANTIATE_TEST_SUITE_P(AfiAndDsfid, LockedSettingTest,
                         ::testing::Values(SettingCase{"Afi", "27", "28", "0033"},
                                           SettingCase{"Dsfid", "29", "2A", "3300"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Iso15693Test, StayQuietSilencesATagUntilAddressedResetToReady) {
  EXPECT_EQ(Exchange("182002" + kUidA), "[]\r\n");
  EXPECT_EQ(Inventory(), Slots({{13, kCollisionBC}}));
  // Quiet tags still do what they are asked by their UID, but not what everybody is asked.
  EXPECT_EQ(Exchange("182020" + kUidA + "01"), "[0044332211]\r\n");
  EXPECT_EQ(Exchange("180026"), "[00]\r\n");
  EXPECT_EQ(Inventory(), Slots({{13, kCollisionBC}}));
  EXPECT_EQ(Exchange("182026" + kUidA), "[00]\r\n");
  EXPECT_EQ(Inventory(), kEveryone);
}

TEST_F(Iso15693Test, NonAddressedRequestsReachEveryTagButTheQuietOnes) {
  EXPECT_EQ(Exchange("182002" + kUidB), "[]\r\n");
  EXPECT_EQ(Exchange("18002744"), "[00]\r\n");
  EXPECT_EQ(Exchange("1414014400"), Slots({{8, kTagA}, {13, kTagC}}));
  EXPECT_EQ(Exchange("18202B" + kUidB), "[000F" + kUidB + "0112010301]\r\n");
}

TEST_F(Iso15693Test, SelectFlagReachesOnlyTheSelectedTag) {
  EXPECT_EQ(Exchange("18002500"), "[]\r\n");  // Select needs a UID
  EXPECT_EQ(Exchange("182025" + kUidA), "[00]\r\n");
  EXPECT_EQ(Exchange("18102000"), "[0000EEFFC0]\r\n");
  // Selecting another tag returns the first to ready.
  EXPECT_EQ(Exchange("182025" + kUidB), "[00]\r\n");
  EXPECT_EQ(Exchange("18102000"), "[0001214B4F]\r\n");
  EXPECT_EQ(Exchange("183020" + kUidA + "00"), "[]\r\n");
  EXPECT_EQ(Exchange("183020" + kUidB + "00"), "[0001214B4F]\r\n");
  EXPECT_EQ(Exchange("181026"), "[00]\r\n");
  EXPECT_EQ(Exchange("18102000"), "[]\r\n");
}

TEST_F(Iso15693Test, SelectWakesAQuietTagAndSelectedTagsTakePartInInventories) {
  EXPECT_EQ(Exchange("182002" + kUidA), "[]\r\n");
  EXPECT_EQ(Exchange("182025" + kUidA), "[00]\r\n");
  EXPECT_EQ(Inventory(), kEveryone);
  EXPECT_EQ(Exchange("18102000"), "[0000EEFFC0]\r\n");
}

struct GateCase {
  std::string isoControl;
  std::string flags;  // of the request, inventory flag aside
  bool heard;
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << "control " << c.isoControl << ", flags " << c.flags;
}

class Iso15693GateTest : public Iso15693Test, public ::testing::WithParamInterface<GateCase> {};

// The chip hears the tags only while set for ISO 15693, and only answers sent with the
// sub-carrier and data rate it expects.
TEST_P(Iso15693GateTest, InventoryAndRequestsAreHeardOnlyWhenTheChipExpectsThem) {
  const GateCase& c = GetParam();
  ASSERT_EQ(Exchange("1001" + c.isoControl), "[00]\r\n");
  const auto flags = static_cast<unsigned>(std::stoul(c.flags, nullptr, 16));
  char inventory[16];
  std::snprintf(inventory, sizeof inventory, "14%02X0100", flags | 0x04);
  EXPECT_EQ(Exchange(inventory), c.heard ? kEveryone : kNobody);
  char read[64];
  std::snprintf(read, sizeof read, "18%02X20%s01", flags | 0x20, kUidA.c_str());
  EXPECT_EQ(Exchange(read), c.heard ? "[0044332211]\r\n" : "[]\r\n");
}

INSTANTIATE_TEST_SUITE_P(IsoControl, Iso15693GateTest,
                         ::testing::Values(GateCase{"00", "00", true}, GateCase{"01", "00", true},
                                           GateCase{"02", "02", true}, GateCase{"04", "01", true},
                                           GateCase{"07", "03", true}, GateCase{"02", "00", false},
                                           GateCase{"00", "02", false}, GateCase{"00", "01", false},
                                           GateCase{"05", "00", false}, GateCase{"08", "00", false},
                                           GateCase{"21", "00", false}));

TEST_F(Iso15693Test, TagsDoTheWorkEvenWhenTheChipCannotHearTheAnswer) {
  EXPECT_EQ(Exchange("182221" + kUidA + "01DDCCBBAA"), "[]\r\n");
  EXPECT_EQ(Exchange("182020" + kUidA + "01"), "[00DDCCBBAA]\r\n");
}

TEST_F(Iso15693Test, TagsGetNoRequestWhileTheChipIsSetForAnotherProtocol) {
  ASSERT_EQ(Exchange("100121"), "[00]\r\n");
  EXPECT_EQ(Exchange("182021" + kUidA + "01DDCCBBAA"), "[]\r\n");
  ASSERT_EQ(Exchange("100100"), "[00]\r\n");
  EXPECT_EQ(Exchange("182020" + kUidA + "01"), "[0044332211]\r\n");
}

TEST_F(Iso15693Test, DisabledChipRefusesTheProtocolsCommands) {
  ASSERT_EQ(Exchange("03FF"), "[00]\r\n");
  EXPECT_EQ(Inventory(), "[x06]\r\n");
  EXPECT_EQ(Exchange("182020" + kUidA + "01"), "[x06]\r\n");
}

TEST_F(Iso15693Test, AnEmptyFieldAnswersNothing) {
  MakeFromScenario(R"({"registers": {"01": "00"}})");
  EXPECT_EQ(Inventory(), kNobody);
  EXPECT_EQ(Exchange("18002B"), "[]\r\n");
}

TEST_F(Iso15693Test, DefaultFieldShowsACollisionAndATagForTheCustomCommands) {
  BoardSetup setup;
  setup.scenario = Scenario::Default();
  Make(std::move(setup));
  ASSERT_EQ(Exchange("100100"), "[00]\r\n");
  const std::string slots = Inventory();
  EXPECT_NE(slots.find("[z,"), std::string::npos) << slots;
  EXPECT_NE(slots.find(kTagA), std::string::npos) << slots;
  EXPECT_EQ(Exchange("1820A207" + kUidA + "054433221188776655"), "[00]\r\n");
}

}  // namespace
}  // namespace corvex::board
