// ISO 14443B replies: ATQBs, the texts a page shows for one, frame waiting times and Request
// answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocols/iso14443b/replies.h"
#include "protocols/iso14443b/requests.h"

namespace corvex {
namespace {

using namespace iso14443b;

// PUPI 11223344, AFI 00, CRC_B 0000, one application, bit rate 00, protocol info 81 11.
constexpr const char* kOneApplication = "501122334400000001008111";

// The 24 digits are read as 50, an 8-digit PUPI, AFI, a 4-digit CRC_B, the application count, the
// bit rate and two protocol-info bytes. The first of these bytes gives the Max Frame and protocol
// type digits, and the second gives the FWI digit and then the two halves of its last digit: 7
// splits into 1 and 3. The PUPI keeps the case it was typed in.
TEST(DecodeAtqbTest, ReadsEachField) {
  EXPECT_EQ(DecodeATQB(kOneApplication), (Atqb{"11223344", "00", 1, "00", 8, 1, 1, 0, 1}));
  EXPECT_EQ(DecodeATQB("50A1B2C3D4E5F6F7FE91C2B7"),
            (Atqb{"A1B2C3D4", "E5", 0xFE, "91", 0xC, 2, 0xB, 1, 3}));
  EXPECT_EQ(DecodeATQB("50a1b2c3d4e5f6f7fe91c2b7")->pupi, "a1b2c3d4");
}

// A first byte other than 50, or 23, 25 or 0 digits, gives nullopt.
TEST(DecodeAtqbTest, RefusesWhatIsNoAtqb) {
  for (const char* digits :
       {"511122334400000001008111", "05112233440000000100811", "5011223344000000010081110", ""}) {
    EXPECT_EQ(DecodeATQB(digits), std::nullopt) << digits;
  }
}

struct FwtCase {
  int fwi;
  const char* text;
};

void PrintTo(const FwtCase& c, std::ostream* out) { *out << "FWI " << c.fwi; }

class FormatFwtTest : public ::testing::TestWithParam<FwtCase> {};

// The time is 302 us at FWI 0 and doubles with each step. From 1 ms it is shown in ms with three
// significant digits, and from 1000 ms as a whole number, so FWI 12 gives "~ 1237 ms".
TEST_P(FormatFwtTest, ShowsThreeOrFourDigitsAndTheUnit) {
  EXPECT_EQ(FormatFWT(GetParam().fwi), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Fwi, FormatFwtTest,
                         ::testing::Values(FwtCase{0, "~ 302 us"}, FwtCase{1, "~ 604 us"},
                                           FwtCase{2, "~ 1.20 ms"}, FwtCase{3, "~ 2.41 ms"},
                                           FwtCase{4, "~ 4.83 ms"}, FwtCase{7, "~ 38.6 ms"},
                                           FwtCase{8, "~ 77.3 ms"}, FwtCase{9, "~ 154 ms"},
                                           FwtCase{12, "~ 1237 ms"}, FwtCase{14, "~ 4949 ms"},
                                           FwtCase{15, "~ 9898 ms"}));

// The expected texts are AFI, application count, bit rate, Max Frame in decimal, protocol type,
// frame waiting time, and the two readings of the last digit.
struct TextsCase {
  const char* digits;
  AtqbTexts texts;
};

void PrintTo(const TextsCase& c, std::ostream* out) { *out << c.digits; }

class DescribeAtqbTest : public ::testing::TestWithParam<TextsCase> {};

// The last digit's upper two bits give "7.9.3" when 1 and "proprietary" when 0, and its lower two
// bits set CID (bit 0) and NAD (bit 1). Digit 6 thus reads "7.9.3" and "NAD", 3 reads
// "proprietary" and "NAD & CID", and 4 reads "7.9.3" and "". Max Frame A is shown as "10".
TEST_P(DescribeAtqbTest, GivesThePagesTexts) {
  EXPECT_EQ(DescribeAtqb(*DecodeATQB(GetParam().digits)), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DescribeAtqbTest,
    ::testing::Values(
        TextsCase{kOneApplication,
                  {"00", "01", "00", "8", "14443-4 compliant", "~ 604 us", "proprietary", "CID"}},
        TextsCase{"501122334412ABCD0A71A003",
                  {"12", "0A", "71", "10", "not 14443-4 compliant", "~ 302 us", "proprietary",
                   "NAD & CID"}},
        TextsCase{"501122334400000001008186",
                  {"00", "01", "00", "8", "14443-4 compliant", "~ 77.3 ms", "7.9.3", "NAD"}},
        TextsCase{"501122334400000001008114",
                  {"00", "01", "00", "8", "14443-4 compliant", "~ 604 us", "7.9.3", ""}}));

// Only the 23-digit group counts as a short answer. "[z]", "[]" and the 24-digit group starting
// with 61 are dropped without being counted, and the two ATQBs are kept in order.
TEST(RequestReplyTest, KeepsTheAtqbsAndCountsTheShortAnswers) {
  const RequestAnswers answers = DecodeRequestReply(
      std::string("[50112233440000000100811]") + "[" + kOneApplication + "][z][]" +
      "[611122334400000001008111]" + "[50AABBCCDD00000001008111]\r\n");
  ASSERT_EQ(answers.cards.size(), 2U);
  EXPECT_EQ(answers.cards[0].pupi, "11223344");
  EXPECT_EQ(answers.cards[1].pupi, "AABBCCDD");
  EXPECT_EQ(answers.shortAnswers, 1);
}

// After kMaxCards cards, the trailing "[50]" is not counted, so decoding stops at the maximum; the
// second argument lowers the cap to 2.
TEST(RequestReplyTest, StopsAtTheMaximum) {
  std::string reply;
  for (int card = 0; card < 40; ++card)
    reply += "[50112233" + std::to_string(10 + card) + "00000001008111]";
  reply += "[50]";
  EXPECT_EQ(DecodeRequestReply(reply).cards.size(), kMaxCards);
  EXPECT_EQ(DecodeRequestReply(reply).shortAnswers, 0);
  EXPECT_EQ(DecodeRequestReply(reply, 2).cards.size(), 2U);
}

}  // namespace
}  // namespace corvex
