/*
 * Tests the hex text helpers the command builders use. AppendHexField checks a field, shows and
 * logs one message box for each failed check, and appends only when all pass. TakeHexField scans
 * hex digits off a cursor. The binary conversions and ParseHexNumber turn text into bits or
 * values. ReverseHexBytes swaps the order of digit pairs. The fixture records message boxes
 * through a RecordingShell and resets the log around each test, so the expected boxes and log
 * tails belong to that test alone.
 */
#include "link/hex_field.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "log/log.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAreArray;
using ::testing::EndsWith;

// Messages are shown and logged, and the log file lands in the current directory.
class HexFieldTest : public ::testing::Test {
 protected:
  // The log is reset both before and after each test, so no test's lines reach the next one's
  // LogPaneText.
  void SetUp() override { ResetLog(); }
  void TearDown() override { ResetLog(); }

  testing::TempDir dir_;
  testing::RecordingShell shell_;
};

// expectedLength decides the length checks. A positive value needs exactly that many characters,
// plus an even count. Zero allows any nonzero length but needs an even count. A negative value
// allows 1 to its magnitude and skips the evenness check.
struct AppendCase {
  std::string_view field;
  int expectedLength;
  std::vector<std::string> messages;
  std::size_t payloadLength = 2;  // of what the payload holds before the field
};

void PrintTo(const AppendCase& c, std::ostream* out) {
  *out << "field \"" << c.field << "\", expected length " << c.expectedLength << ", payload "
       << c.payloadLength << " characters";
}

class AppendHexFieldTest : public ::testing::WithParamInterface<AppendCase>, public HexFieldTest {};

// The count returned must equal the number of boxes, so every failed check shows exactly one
// message.
TEST_P(AppendHexFieldTest, ReportsEveryFailedCheckAndAppendsOnlyWhenAllPass) {
  const AppendCase& c = GetParam();
  std::string payload(c.payloadLength, '0');
  const std::string before = payload;

  const int failures = AppendHexField(payload, kPayloadCapacity, c.expectedLength, c.field, "UID");

  EXPECT_THAT(shell_.BoxTexts(), ElementsAreArray(c.messages));
  EXPECT_EQ(failures, static_cast<int>(c.messages.size()));
  // A field that fails any check leaves the payload untouched; a clean one is appended as given,
  // letter case kept.
  EXPECT_EQ(payload, c.messages.empty() ? before + std::string(c.field) : before);
  for (const auto& box : shell_.boxes) {
    EXPECT_EQ(box.caption, shell_.ApplicationName());
    EXPECT_EQ(box.buttons, BoxButtons::kOk);
  }
}

// Listed in the order the cases expect them: Empty, Short or Long, Invalid, Odd, then Too long
// last.
const std::string kEmpty = "Empty UID";
const std::string kShort = "Short UID";
const std::string kLong = "Long UID";
const std::string kInvalid = "Invalid characters in UID";
const std::string kOdd = "Enter even number of characters in UID";
const std::string kTooLong = "Command too long (UID)";

// The length checks use the whole field, but the odd check counts only the digits scanned before a
// bad character. So "G" with -1 is not Short, while "1G" with 0 is Odd: one digit was scanned.
INSTANTIATE_TEST_SUITE_P(
    Checks, AppendHexFieldTest,
    ::testing::Values(
        // Accepted.
        AppendCase{"E0070011", 8, {}}, AppendCase{"a5", 0, {}}, AppendCase{"A", -1, {}},
        AppendCase{"ABC", -3, {}}, AppendCase{"0123456789abcdefABCDEF", 0, {}},
        // Length.
        AppendCase{"A", 2, {kShort, kOdd}}, AppendCase{"123456", 4, {kLong}},
        AppendCase{"1234", -1, {kLong}}, AppendCase{"ABC", 0, {kOdd}},
        // An empty field is also short when a length is required; an empty scan is even.
        AppendCase{"", 0, {kEmpty}}, AppendCase{"", 2, {kEmpty, kShort}},
        AppendCase{"", -1, {kEmpty, kShort}},
        // The scan stops at the first bad character and only what came before is counted.
        AppendCase{"12G4", 0, {kInvalid}}, AppendCase{"1G", 0, {kInvalid, kOdd}},
        AppendCase{"1 23", 0, {kInvalid, kOdd}}, AppendCase{"G", -1, {kInvalid}},
        AppendCase{"12G", 4, {kShort, kInvalid}},
        // Capacity: the payload may reach it, not pass it.
        AppendCase{"12", 0, {}, kPayloadCapacity - 2}, AppendCase{"12", 0, {kTooLong}, 2099},
        AppendCase{"1G", 2, {kInvalid, kOdd, kTooLong}, kPayloadCapacity}));

// The field name is put into every message. The log gets each message after a tab and ends it with
// CR LF.
TEST_F(HexFieldTest, MessagesNameTheFieldAndAreLogged) {
  std::string payload = "18";
  EXPECT_EQ(AppendHexField(payload, kPayloadCapacity, 2, "", "First Block Number"), 2);
  EXPECT_THAT(shell_.BoxTexts(),
              ElementsAreArray({"Empty First Block Number", "Short First Block Number"}));
  EXPECT_THAT(LogPaneText(), EndsWith("\tShort First Block Number\r\n"));
}

// The capacity check compares the payload plus the field with the capacity passed in. "18AB"
// reaches 4 and passes; adding "CD" would make 6, so it is refused and the payload stays "18AB".
TEST_F(HexFieldTest, CapacityIsTheCallersNotAFixedSize) {
  std::string payload = "18";
  EXPECT_EQ(AppendHexField(payload, 4, 0, "AB", "Data"), 0);
  EXPECT_EQ(AppendHexField(payload, 4, 0, "CD", "Data"), 1);
  EXPECT_EQ(payload, "18AB");
  EXPECT_THAT(shell_.BoxTexts(), ElementsAreArray({"Command too long (Data)"}));
}

// In these cases TakeHexField returns 0 when the scan stops at the end, at ']' or at ','. Any
// other stop character gives 1. Either way the digits go to the destination and the cursor rests
// on the stop character.
TEST(TakeHexFieldTest, StopsAtTheFirstCharacterThatIsNoDigitAndLeavesTheCursorOnIt) {
  struct Case {
    std::string_view text;
    int result;
    std::string_view digits;
    std::string_view rest;
  };
  const std::vector<Case> cases = {
      {"E0040100,1F]", 0, "E0040100", ",1F]"},
      {"0044332211]", 0, "0044332211", "]"},
      {"ab12", 0, "ab12", ""},
      {"", 0, "", ""},
      {"]", 0, "", "]"},
      {"12x4]", 1, "12", "x4]"},
      {"12[34]", 1, "12", "[34]"},
      {"z,40]", 1, "", "z,40]"},
  };
  for (const auto& c : cases) {
    std::string_view cursor = c.text;
    // Filled in first so the cases show the destination is replaced, not appended to.
    std::string destination = "left over";
    EXPECT_EQ(TakeHexField(cursor, destination), c.result) << c.text;
    EXPECT_EQ(destination, c.digits) << c.text;
    EXPECT_EQ(cursor, c.rest) << c.text;
  }
}

// Characters that are not hex digits are skipped, so "1-2" gives the bits of 1 and 2 only.
TEST_F(HexFieldTest, HexToBinaryTextGivesFourDigitsPerHexDigit) {
  struct Case {
    std::string_view hex;
    std::string_view binary;
  };
  const std::vector<Case> cases = {
      {"A5", "10100101"}, {"0", "0000"},
      {"f", "1111"},      {"1-2", "00010010"},
      {"", ""},           {"0123456789", "0000000100100011010001010110011110001001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexToBinaryText(c.hex), c.binary) << c.hex;
  }
  // A successful conversion writes nothing to the log pane.
  EXPECT_EQ(shell_.paneUpdates, 0);
}

// Ten characters are the most accepted. Eleven give an empty result and a log line, but no message
// box.
TEST_F(HexFieldTest, HexToBinaryTextRefusesElevenCharactersAndLogsIt) {
  EXPECT_EQ(HexToBinaryText("0123456789A"), "");
  EXPECT_THAT(LogPaneText(),
              EndsWith("\t*** Too long hex number for binary conversion (0123456789A) ***\r\n"));
  EXPECT_TRUE(shell_.boxes.empty());
}

// Bits are read in groups of four, weighted 8, 4, 2, 1. Any character other than '1' counts as 0,
// and missing bits are zeros. For example, "11111" with 2 digits reads 1111 and then 1000, giving
// "F8".
TEST_F(HexFieldTest, BinaryToHexTextWeighsGroupsOfFourAndPadsWithZeros) {
  struct Case {
    std::string_view binary;
    int count;
    std::string_view hex;
  };
  const std::vector<Case> cases = {
      {"1010", 2, "A0"},        {"0001001000110100", 4, "1234"},
      {"11111", 2, "F8"},       {"1x1x", 1, "A"},
      {"", 3, "000"},           {"1111", 0, ""},
      {"1", 11, "80000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinaryToHexText(c.binary, c.count), c.hex) << c.binary << ", " << c.count;
  }
  EXPECT_EQ(shell_.paneUpdates, 0);
}

// Over eleven digits, the input comes back unchanged and only the log records the refusal.
TEST_F(HexFieldTest, BinaryToHexTextRefusesMoreThanElevenDigitsAndReturnsItsInput) {
  EXPECT_EQ(BinaryToHexText("1010", 12), "1010");
  EXPECT_THAT(LogPaneText(),
              EndsWith("\t*** Too long binary number for hex conversion (1010, 12) ***\r\n"));
  EXPECT_TRUE(shell_.boxes.empty());
}

// Follows the C library's base-16 rules: leading blanks, a sign, and an optional 0x or 0X are
// allowed. The number ends at the first non-digit, and a minus sign wraps the value around. There
// is no value only when no digit is read at all.
TEST(ParseHexNumberTest, ReadsWhatTheCLibrarysHexConversionReads) {
  struct Case {
    std::string_view text;
    std::optional<unsigned> value;
  };
  const std::vector<Case> cases = {
      {"0A", 0x0AU},
      {"0x0A", 0x0AU},
      {"0X1f", 0x1FU},
      {" \t0xA", 0x0AU},
      {"+a", 0x0AU},
      {"12g4", 0x12U},
      // The "x" ends the number when no digit follows it.
      {"0x", 0U},
      {"0xg", 0U},
      {"0x0x1", 0U},
      {"-1", 0xFFFFFFFFU},
      {"-0x2", 0xFFFFFFFEU},
      {"FFFFFFFFF", 0xFFFFFFFFU},
      {"x1", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHexNumber(c.text), c.value) << c.text;
  }
}

// Whole pairs swap order and an odd last digit stays at the end. For example, "12345" becomes "34"
// "12" "5".
TEST(ReverseHexBytesTest, ReversesDigitPairs) {
  struct Case {
    std::string_view text;
    std::string_view reversed;
  };
  const std::vector<Case> cases = {
      {"E0070011", "110007E0"}, {"AB", "AB"}, {"", ""}, {"ABC", "ABC"}, {"12345", "34125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReverseHexBytes(c.text), c.reversed) << c.text;
  }
}

}  // namespace
}  // namespace corvex
