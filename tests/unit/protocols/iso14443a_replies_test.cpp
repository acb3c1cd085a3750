// ISO 14443A replies: UIDs from their cascade form, Anticollision and RATS answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocols/iso14443a/replies.h"
#include "protocols/iso14443a/requests.h"

namespace corvex {
namespace {

using namespace iso14443a;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// raw is the UID text as the card sent it, and display is the form that FormatUID must return.
struct UidCase {
  const char* raw;
  const char* display;
};

// Quotes the raw text so that the empty case is still visible in a failure.
void PrintTo(const UidCase& c, std::ostream* out) { *out << '"' << c.raw << '"'; }

class FormatUidTest : public ::testing::TestWithParam<UidCase> {};

// In "04A1B29FC3D4E5F604", bytes 9F and the final 04 go, leaving "04A1B2C3D4E5F6". In
// "080102830304058A0607080900", bytes 83, 8A and 00 go. Texts of other lengths follow the same
// cuts as far as they reach, and "1122" is too short to lose anything.
TEST_P(FormatUidTest, DropsTheCheckByteOfEveryCascadeLevel) {
  EXPECT_EQ(FormatUID(GetParam().raw), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    CascadeLevels, FormatUidTest,
    ::testing::Values(UidCase{"1122334444", "11223344"},
                      UidCase{"04A1B29FC3D4E5F604", "04A1B2C3D4E5F6"},
                      UidCase{"080102830304058A0607080900", "08010203040506070809"},
                      // Texts of other lengths (the NFC layer's) still give what they hold.
                      UidCase{"", ""}, UidCase{"1122", "1122"},
                      UidCase{"112233445566", "1122335566"},
                      UidCase{"0102030405060708091011", "010203050607091011"}));

// Each group yields an entry pairing the display form with the raw digits; the trailing CRLF
// yields nothing.
TEST(AnticollisionTest, ListsEveryCardInDisplayAndRawForm) {
  const Anticollision found = DecodeAnticollision("[1122334444][04A1B29FC3D4E5F604]\r\n");
  EXPECT_THAT(found.uids, ElementsAre(UidEntry{"11223344", "1122334444"},
                                      UidEntry{"04A1B2C3D4E5F6", "04A1B29FC3D4E5F604"}));
  EXPECT_EQ(found.invalidLengths, 0);
}

// The 12-digit group, "12,34" and the 20-digit group are the three counted as invalid lengths.
// "[]" and "[z]" are neither kept nor counted, and only the 10-digit group is listed.
TEST(AnticollisionTest, CountsGroupsOfAnotherLengthAndKeepsTheRest) {
  const Anticollision found =
      DecodeAnticollision("[112233445566][][z][1122334444][12,34][0102030405060708090A]");
  EXPECT_THAT(found.uids, ElementsAre(UidEntry{"11223344", "1122334444"}));
  EXPECT_EQ(found.invalidLengths, 3);
}

TEST(AnticollisionTest, NothingInAReplyWithoutGroups) {
  for (const char* reply : {"", "[]", "\r\n", "[zz][x"}) {
    const Anticollision found = DecodeAnticollision(reply);
    EXPECT_THAT(found.uids, IsEmpty()) << reply;
    EXPECT_EQ(found.invalidLengths, 0) << reply;
  }
}

// Of 40 valid groups, only kMaxUids are kept, and the trailing "[12]" is not counted, so decoding
// stops once the maximum is reached; a second argument of 3 lowers the cap.
TEST(AnticollisionTest, KeepsAtMostTheMaximumAndLooksNoFurther) {
  std::string reply;
  for (int card = 0; card < 40; ++card) reply += "[11223344" + std::to_string(card % 10) + "0]";
  reply += "[12]";
  const Anticollision found = DecodeAnticollision(reply);
  EXPECT_EQ(found.uids.size(), kMaxUids);
  EXPECT_EQ(found.invalidLengths, 0);
  EXPECT_EQ(DecodeAnticollision(reply, 3).uids.size(), 3U);
}

struct RatsCase {
  const char* reply;
  RatsReply::Kind kind;
  Ats ats;
};

void PrintTo(const RatsCase& c, std::ostream* out) { *out << c.reply; }

// Arguments follow the field order of Ats: FSCI, DS, DR, FWI, SFGI, CID flag, NAD flag and history
// bytes.
Ats MakeAts(std::string fsci, std::optional<std::string> ds, std::optional<std::string> dr,
            std::optional<std::string> fwi, std::optional<std::string> sfgi, int cid, int nad,
            std::string history) {
  return Ats{std::move(fsci), std::move(ds), std::move(dr), std::move(fwi),
             std::move(sfgi), cid,           nad,           std::move(history)};
}

class RatsReplyTest : public ::testing::TestWithParam<RatsCase> {};

// In "0575778002", T0 is 75: its low digit 5 is the FSCI, and its high digit announces TA, TB and
// TC. TA 77 gives DS 7 and DR 7, TB 80 gives FWI 8 and SFGI 0, and TC 02 sets CID. In
// "0b75a9e101", TA a9 keeps three bits of each digit (a gives 2, 9 gives 1), and TC 01 sets NAD.
TEST_P(RatsReplyTest, ReadsTheInterfaceBytesT0Announces) {
  const RatsReply decoded = DecodeRatsReply(GetParam().reply);
  EXPECT_EQ(decoded.kind, GetParam().kind);
  EXPECT_EQ(decoded.ats, GetParam().ats);
}

// Shorthand for a field the ATS does not carry.
constexpr auto kNone = std::nullopt;

// A group cut short at a comma keeps only the FSCI. A non-hex digit gives kUnreadable, one byte or
// none gives kShort, and a reply without brackets gives kNoGroup, each with an empty Ats.
INSTANTIATE_TEST_SUITE_P(
    Replies, RatsReplyTest,
    ::testing::Values(
        RatsCase{"[0575778002]", RatsReply::Kind::kAts, MakeAts("5", "7", "7", "8", "0", 1, 0, "")},
        RatsCase{"[0575778002C1]\r\n", RatsReply::Kind::kAts,
                 MakeAts("5", "7", "7", "8", "0", 1, 0, "C1")},
        // Lower case is read as upper case; TA's digits keep three bits each.
        RatsCase{"[0b75a9e101]", RatsReply::Kind::kAts, MakeAts("5", "2", "1", "E", "1", 0, 1, "")},
        // TB alone, TC alone, none.
        RatsCase{"[04287081]", RatsReply::Kind::kAts,
                 MakeAts("8", kNone, kNone, "7", "0", 0, 0, "81")},
        RatsCase{"[044803C1]", RatsReply::Kind::kAts,
                 MakeAts("8", kNone, kNone, kNone, kNone, 1, 1, "C1")},
        RatsCase{"[0208]", RatsReply::Kind::kAts,
                 MakeAts("8", kNone, kNone, kNone, kNone, 0, 0, "")},
        // Interface bytes announced but cut short: what is missing stays unset.
        RatsCase{"[057577]", RatsReply::Kind::kAts, MakeAts("5", "7", "7", kNone, kNone, 0, 0, "")},
        RatsCase{"[05757]", RatsReply::Kind::kAts,
                 MakeAts("5", "7", kNone, kNone, kNone, 0, 0, "")},
        RatsCase{"[05]", RatsReply::Kind::kShort, {}}, RatsCase{"[]", RatsReply::Kind::kShort, {}},
        RatsCase{"[0575,7780]", RatsReply::Kind::kAts,
                 MakeAts("5", kNone, kNone, kNone, kNone, 0, 0, "")},
        RatsCase{"[0575G]", RatsReply::Kind::kUnreadable, {}},
        RatsCase{"\r\n", RatsReply::Kind::kNoGroup, {}}));

}  // namespace
}  // namespace corvex
