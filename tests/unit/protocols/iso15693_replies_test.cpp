// ISO 15693 replies: inventory slots, block data, system information and the UIDs of an
// inventory answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocols/iso15693/replies.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A tag's answer to one slot: the UID as the tag sends it (least significant byte first).
std::string TagSlot(int serial, const std::string& strength = "42") {
  // Sixteen hex digits plus the terminating null; serial 1 gives 00000001000007E0, which the
  // decoders turn into E007000001000000 by reversing its eight bytes.
  char uid[17];
  std::snprintf(uid, sizeof uid, "%08X000007E0", serial);
  return "[" + std::string(uid) + "," + strength + "]";
}

// The first slot's UID comes back byte-reversed as FFFFFFFF000007E0; the empty slot and the
// collision [z,40] add neither a UID nor a row, and the trailing CR LF is ignored.
TEST(InventoryDecodeTest, TagEmptySlotAndSilentCollision) {
  const Inventory15693 inventory = DecodeInventory15693("[E0070000FFFFFFFF,42][][z,40]\r\n");
  EXPECT_THAT(inventory.uids, ElementsAre("FFFFFFFF000007E0"));
  // A row holds the slot label, the UID and two numbers from the strength byte that fit its bits 3
  // to 5 and bits 0 to 2 in every case here: 0x42 gives 0 and 2, 0x1F gives 3 and 7, 0x4B gives 1
  // and 3.
  EXPECT_THAT(inventory.rows, ElementsAre(InventoryRow15693{"0", "FFFFFFFF000007E0", "0", "2"}));
}

// Slot 0 is empty, slot 1 is a collision with strength 4B, slot 2 holds a tag, and slot 3's tag
// has no strength, so labels 1 and 2 come from the slot positions.
TEST(InventoryDecodeTest, CollisionWithSignalGetsARowWithoutUidAndSlotsCountOn) {
  const Inventory15693 inventory =
      DecodeInventory15693("[][Z,4B][E0070000FFFFFFFF,1F][E0070000AAAAAAAA]");
  EXPECT_THAT(inventory.uids, ElementsAre("FFFFFFFF000007E0", "AAAAAAAA000007E0"));
  // A UID without signal strength is kept but gets no row.
  EXPECT_THAT(inventory.rows, ElementsAre(InventoryRow15693{"1", "", "1", "3"},
                                          InventoryRow15693{"2", "FFFFFFFF000007E0", "3", "7"}));
}

// The q inside the UID drops slot 0 entirely; 4x after a good UID keeps the UID but loses the row;
// AB shows that a two-digit UID is still taken by this decoder.
TEST(InventoryDecodeTest, ABadCharacterEndsOnlyItsSlot) {
  const Inventory15693 inventory = DecodeInventory15693("[E007q][E0070000FFFFFFFF,4x][AB,42]");
  EXPECT_THAT(inventory.uids, ElementsAre("FFFFFFFF000007E0", "AB"));
  EXPECT_THAT(inventory.rows, ElementsAre(InventoryRow15693{"2", "AB", "0", "2"}));
}

// Tags 0 to 39 each fill one slot; decoding stops after the 32nd UID, serial 31 (0x1F), whose slot
// index 31 is labelled 15A.
TEST(InventoryDecodeTest, StopsAtThirtyTwoUids) {
  std::string reply;
  for (int serial = 0; serial < 40; ++serial) reply += TagSlot(serial);
  const Inventory15693 inventory = DecodeInventory15693(reply);
  ASSERT_EQ(inventory.uids.size(), 32U);
  EXPECT_EQ(inventory.uids.back(), "E00700001F000000");
  EXPECT_EQ(inventory.rows.size(), 32U);
  EXPECT_EQ(inventory.rows.back().slot, "15A");
}

// 127 bare brackets put the tag in slot 127, the last one looked at; one more bracket pushes it to
// slot 128, past the limit.
TEST(InventoryDecodeTest, LooksAtNoMoreThan128Slots) {
  // A "[" without digits is a slot of its own.
  EXPECT_THAT(DecodeInventory15693(std::string(127, '[') + TagSlot(1)).uids,
              ElementsAre("E007000001000000"));
  EXPECT_THAT(DecodeInventory15693(std::string(128, '[') + TagSlot(1)).uids, IsEmpty());
}

// A slot index and the label it should get.
struct LabelCase {
  int slot;
  const char* label;
};

class SlotLabelTest : public ::testing::TestWithParam<LabelCase> {};

// The label is the index modulo 16, followed by A to E for rounds 1 to 5 (index divided by 16);
// rounds 0, 6 and 7 add no letter, so 47 gives 15B and 96 gives 0.
TEST_P(SlotLabelTest, SlotNumberModulo16ThenTheRoundLetter) {
  EXPECT_EQ(InventorySlotLabel15693(GetParam().slot), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Slots, SlotLabelTest,
                         ::testing::Values(LabelCase{0, "0"}, LabelCase{15, "15"},
                                           LabelCase{16, "0A"}, LabelCase{17, "1A"},
                                           LabelCase{47, "15B"}, LabelCase{95, "15E"},
                                           LabelCase{96, "0"}, LabelCase{100, "4"},
                                           LabelCase{127, "15"}));

// The first byte holds the response flags and is dropped; the rest is reversed byte by byte, so
// 44332211 becomes 11223344. A flags-only reply yields an empty string, while a missing or
// misplaced bracket or an empty reply yields nullopt.
TEST(BlockDecodeTest, ReadSingleBlockDropsTheFlagsAndReversesTheBytes) {
  EXPECT_EQ(DecodeReadSingleBlock15693("[0044332211]\r\n"), "11223344");
  EXPECT_EQ(DecodeReadSingleBlock15693("[00]"), "");
  EXPECT_EQ(DecodeReadSingleBlock15693("[0044332211"), std::nullopt);
  EXPECT_EQ(DecodeReadSingleBlock15693("]0044332211["), std::nullopt);
  EXPECT_EQ(DecodeReadSingleBlock15693(""), std::nullopt);
}

// The data is cut into as many equal blocks as asked for and each block is reversed alone: 32
// digits in 2 blocks give two 8-byte blocks.
TEST(BlockDecodeTest, ReadMultipleBlocksReversesEachBlockOnItsOwn) {
  EXPECT_EQ(DecodeReadMultipleBlocks15693("[004433221188776655]", 2), "1122334455667788");
  EXPECT_EQ(DecodeReadMultipleBlocks15693("[0088776655443322110807060504030201]", 2),
            "11223344556677880102030405060708");
}

TEST(BlockDecodeTest, AnErrorAnswerHoldsNoBlockData) {
  // The error flag is bit 0 of the response flags, whatever the other bits say.
  for (const char* reply : {"[0110]", "[0112]\r\n", "[4101]", "[01]"}) {
    EXPECT_EQ(DecodeReadSingleBlock15693(reply), std::nullopt) << reply;
    EXPECT_EQ(DecodeReadMultipleBlocks15693(reply, 1), std::nullopt) << reply;
  }
  // Flags 02 have bit 0 clear, so this is data, not an error, and 11223344 is returned reversed.
  EXPECT_EQ(DecodeReadSingleBlock15693("[0211223344]"), "44332211");
}

// A message needs two hex digits of flags with bit 0 set, as 01 or 41; the code is the next two
// digits, printed in upper case, and a reply without a full byte after the flags reports no code.
// A clear flag, unreadable flags or an empty reply give nullopt.
TEST(TagErrorDecodeTest, NamesTheCodeAndItsMeaningOnlyWhenTheErrorFlagIsSet) {
  struct Case {
    std::string_view reply;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"[0101]", "Tag error 01: command not supported"},
      {"[0102]", "Tag error 02: command not recognised"},
      {"[0103]", "Tag error 03: option not supported"},
      {"[010F]", "Tag error 0F: unknown error"},
      {"[0110]\r\n", "Tag error 10: block not available"},
      {"[0111]", "Tag error 11: block already locked"},
      {"[0112]", "Tag error 12: block locked (content cannot change)"},
      {"[0113]", "Tag error 13: block not successfully programmed"},
      {"[0114]", "Tag error 14: block not successfully locked"},
      {"[01b3]", "Tag error B3: custom command error"},
      {"[0120]", "Tag error 20: reserved error code"},
      {"[4110]", "Tag error 10: block not available"},
      {"[01]", "Tag error without an error code"},
      {"[011]", "Tag error without an error code"},
      {"[00]", std::nullopt},
      {"[0044332211]", std::nullopt},
      {"[x01]", std::nullopt},
      {"[1]", std::nullopt},
      {"[]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeTagError15693(c.reply), c.message) << c.reply;
  }
}

// Digits are split into the given number of blocks by integer division, so 17 digits in 2 blocks
// use 8 digits each and the trailing A is dropped.
TEST(BlockDecodeTest, ReverseBlockBytesDropsTheRemainder) {
  EXPECT_EQ(ReverseBlockBytes("4433221188776655A", 2), "1122334455667788");
  EXPECT_EQ(ReverseBlockBytes("44332211", 1), "11223344");
  EXPECT_EQ(ReverseBlockBytes("", 2), "");
}

// Response and information flags, the UID as sent, DSFID, AFI, blocks - 1, block size - 1, IC.
constexpr const char* kSystemInfoReply = "[000F78563412000007E05DA21B0301]";

// The UID 78563412000007E0 comes back as E007000012345678; DSFID, AFI, the block count byte and
// the block size byte follow in lower case, and the last byte is not kept.
TEST(SystemInfoDecodeTest, TakesUidInDisplayOrderAndFourLowerCaseBytes) {
  EXPECT_EQ(DecodeSystemInfo15693(kSystemInfoReply),
            (SystemInfo15693{"E007000012345678", "5d", "a2", "1b", "03"}));
}

// The last byte must be present and every field must be hex: a reply that stops after the block
// size byte, or holds x or q, yields nullopt.
TEST(SystemInfoDecodeTest, IncompleteAnswersGiveNothing) {
  for (const char* reply : {"", "[]", "[z]", "[000]", "[000F78563412000007E05DA21B03x]",
                            "[000F78563412000007E05DA21B]", "[000F7856341200q007E05DA21B0301]"}) {
    EXPECT_EQ(DecodeSystemInfo15693(reply), std::nullopt) << reply;
  }
}

// The second argument says whether the request was addressed; only then is the UID compared, and a
// mismatch returns 1 and shows both UIDs in one box, while an unaddressed request passes with any
// UID.
TEST(SystemInfoDecodeTest, AddressedRequestMustBeAnsweredByThatTag) {
  testing::RecordingShell shell;
  const auto info = DecodeSystemInfo15693(kSystemInfoReply);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(CheckSystemInfoUid15693(*info, 1, "E007000012345678"), 0);
  EXPECT_EQ(CheckSystemInfoUid15693(*info, 0, "E0070000AAAAAAAA"), 0);
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(CheckSystemInfoUid15693(*info, 1, "E0070000AAAAAAAA"), 1);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Invalid UID number in reply E007000012345678 !- E0070000AAAAAAAA"));
}

// Only slots of exactly sixteen hex digits count, with or without strength: the empty slot, the
// collision, ABCD and the UID spoilt by q are skipped. The second argument caps the count, and 0
// gives an empty list.
TEST(ScanReplyTest, KeepsOnlyCompleteSixteenDigitUidsUpToTheMaximum) {
  const std::string reply =
      "[][z,40][E0070000FFFFFFFF,42][ABCD][E0070000AAAAAAAAq][E0070000BBBBBBBB]";
  EXPECT_THAT(ScanReplyUids15693(reply, 32), ElementsAre("FFFFFFFF000007E0", "BBBBBBBB000007E0"));
  EXPECT_THAT(ScanReplyUids15693(reply, 1), ElementsAre("FFFFFFFF000007E0"));
  EXPECT_THAT(ScanReplyUids15693(reply, 0), IsEmpty());
}

}  // namespace
}  // namespace corvex
