// The register editor's core: the scan of block-read replies, the write builder, the field
// check, and Read / Write / Set Defaults against a far end that the test plays as the board.
#include "registers/registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "link/link.h"
#include "log/log.h"
#include "log_lines.h"
#include "recording_shell.h"
#include "scripted_link.h"
#include "temp_dir.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// The log and boxes go to a private directory and a recorder.
class RegistersTest : public ::testing::Test {
 protected:
  // The link and the log are reset before and after each test, so nothing one test finds or leaves
  // depends on another.
  RegistersTest() {
    ResetLink();
    ResetLog();
  }
  ~RegistersTest() override {
    ResetLink();
    ResetLog();
  }

  // Reads the log from the test's private folder and splits it into its message texts.
  [[nodiscard]] std::vector<std::string> FileLog() const {
    return testing::LogTexts(dir.ReadFile(std::string(kLogFileName)));
  }

  testing::TempDir dir;
  testing::RecordingShell shell;
};

// ---- The scan of a block-read reply ----

struct ScanCase {
  const char* name;
  std::string reply;
  // How many values the reply must hold.
  int count;
  // The expected return code: 0 only when exactly count values were found.
  int result;
  std::vector<std::string> values;  // the table's first entries after the scan
  // The complete log the scan must leave, in order; ElementsAreArray allows no other line.
  std::vector<std::string> log;
};

// Failure output shows the case's name in place of its fields.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

// n bracketed values 00, 01, 02, ...
std::string Values(int n) {
  // Values(3) is "[00][01][02]".
  std::string reply;
  for (int i = 0; i < n; ++i) reply += FormatText("[%2.2X]", i);
  return reply;
}

class ScanTest : public RegistersTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, TakesTheFirstValueOfEveryBracketThatHoldsOne) {
  const ScanCase& c = GetParam();
  RegisterTable table;
  EXPECT_EQ(ScanRegisterBlock(c.reply, c.count, table), c.result);
  // Only the first values.size() entries are checked; failing cases list none.
  for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(table[i], c.values[i]) << i;
  EXPECT_THAT(FileLog(), ElementsAreArray(c.log));
}

// A bracket holds a value when it is hex digits ended by "]" or ",". One that starts or ends with
// another character, such as "[z]", "[x01]" or "[12x]", holds none and is skipped. "[,7F]" or a
// "[" left open at the end is an error. Up to three digits are read, and the value must not exceed
// FF: "[0FF]" gives "FF" while "[1FF]" fails. Values come out upper case and padded to two digits,
// and anything after a comma is ignored.
INSTANTIATE_TEST_SUITE_P(
    Replies, ScanTest,
    ::testing::Values(
        ScanCase{"ValuesInOrderUpperCase", "[01][a5][7F]\r\n", 3, 0, {"01", "A5", "7F"}, {}},
        ScanCase{"OneDigitIsPadded", "[5][0]", 2, 0, {"05", "00"}, {}},
        ScanCase{"EmptyAndCollisionBracketsHoldNoValue",
                 "[][z][Z12][0E][zz,3][1F]",
                 2,
                 0,
                 {"0E", "1F"},
                 {}},
        ScanCase{
            "StrengthAfterACommaIsIgnored", "[11,7F][22,3][33,]", 3, 0, {"11", "22", "33"}, {}},
        ScanCase{"BracketEndedByAnotherCharacterHoldsNoValue", "[x01][12x][34]", 1, 0, {"34"}, {}},
        ScanCase{"TwentyTwoOfTwentyThree", Values(22), 23, 1, {}, {"expecting 23 words"}},
        ScanCase{"TwentyFourthValue", Values(24), 23, 1, {}, {"Too many words"}},
        // The surplus is reported when it is parsed, before the damaged token after it.
        ScanCase{
            "SurplusBeforeADamagedToken", Values(24) + "[1234]", 23, 1, {}, {"Too many words"}},
        ScanCase{"ThreeDigitTokens", "[01][0FF][00a]", 3, 0, {"01", "FF", "0A"}, {}},
        // A byte's field would show a value above FF cut to two characters.
        ScanCase{"ValueAboveOneByte",
                 "[01][1FF][03]",
                 3,
                 1,
                 {},
                 {"Invalid register value '1FF' in reply"}},
        ScanCase{"FourDigitToken",
                 "[01][1234][03]",
                 3,
                 1,
                 {},
                 {"Invalid register value '1234' in reply"}},
        ScanCase{"BracketWithNoDigitBeforeAComma",
                 "[01][,7F][03]",
                 3,
                 1,
                 {},
                 {"Invalid register value '' in reply"}},
        ScanCase{"BracketAtTheEnd", "[01][02][", 2, 1, {}, {"Invalid register value '' in reply"}},
        ScanCase{"NoReplyValues", "[x01]", 1, 1, {}, {"expecting 1 words"}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

// ---- The write builder and the field check ----

// Field texts as a chip at its defaults reads back (the RSSI field in its three-number form).
RegisterTable ChipAtDefaults() {
  RegisterTable table = DefaultRegisterFields();
  table[kRssiLevelAddress] = "00";
  return table;
}

TEST(BuildRegisterWritesTest, SendsOnlyChangedWritableRegistersAsTyped) {
  const RegisterTable chip = ChipAtDefaults();
  RegisterTable wanted = chip;
  // With wanted equal to the chip nothing is sent.
  EXPECT_THAT(BuildRegisterWrites(chip, wanted), IsEmpty());

  wanted[0x0B] = "07";
  // One change is "10" followed by the address and the value: "100B07".
  EXPECT_THAT(BuildRegisterWrites(chip, wanted), ElementsAre("100B07"));

  wanted[0x04] = "c2";  // the chip holds C2
  wanted[0x1E] = "FF";
  // Several changes share one command in address order: 10, then 04c2, 0B07 and 1EFF. "c2" is
  // compared as text with the chip's "C2", so it counts as a change and goes out as typed.
  EXPECT_THAT(BuildRegisterWrites(chip, wanted), ElementsAre("1004c20B071EFF"));
}

TEST(BuildRegisterWritesTest, NeverWritesRegistersThatAreNotWritable) {
  const RegisterTable chip = ChipAtDefaults();
  RegisterTable wanted = chip;
  // Each of these addresses is set to AA, a change from the chip, yet none of them is written.
  for (const unsigned address : {0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x15, 0x17, 0x1C, 0x1F}) {
    wanted[address] = "AA";
  }
  EXPECT_THAT(BuildRegisterWrites(chip, wanted), IsEmpty());
}

// The first `n` writable registers of a chip at its defaults set to 5A.
RegisterTable FirstWritableChanged(std::size_t n) {
  RegisterTable wanted = ChipAtDefaults();
  // Goes through kRegisterMap in its own order and skips the entries that are not writable.
  for (const RegisterField& field : kRegisterMap) {
    if (n == 0) break;
    if (!field.writable) continue;
    wanted[field.address] = "5A";
    --n;
  }
  return wanted;
}

TEST(BuildRegisterWritesTest, MoreThanFifteenChangesGoOutInCommandsOfFifteenPairs) {
  const RegisterTable chip = ChipAtDefaults();
  // "10" and fifteen address-value pairs, 62 characters, for the writable registers 00 to 0B, 14,
  // 16 and 18.
  const std::string fifteen = "10005A015A025A035A045A055A065A075A085A095A0A5A0B5A145A165A185A";
  EXPECT_THAT(BuildRegisterWrites(chip, FirstWritableChanged(15)), ElementsAre(fifteen));
  // A sixteenth change starts a second command; twenty changes go out as 15 and 5.
  EXPECT_THAT(BuildRegisterWrites(chip, FirstWritableChanged(16)), ElementsAre(fifteen, "10195A"));
  EXPECT_THAT(BuildRegisterWrites(chip, FirstWritableChanged(20)),
              ElementsAre(fifteen, "10195A1A5A1B5A1D5A1E5A"));
}

TEST_F(RegistersTest, FieldCheckNamesTheFirstWritableFieldThatIsNotOneHexadecimalByte) {
  // Each case spoils one writable field in otherwise default fields.
  const std::pair<unsigned, std::string> cases[] = {
      {0x0B, ""}, {0x0B, "G1"}, {0x00, " 1"}, {0x1E, "0x"}, {0x0B, "7"}};
  for (const auto& [address, text] : cases) {
    RegisterTable fields = DefaultRegisterFields();
    fields[address] = text;
    EXPECT_EQ(CheckRegisterFields(fields), 1) << text;
  }
  // One box per failed check, naming the value as typed and the field's title.
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Invalid value '' in Regulator Control",
                                            "Invalid value 'G1' in Regulator Control",
                                            "Invalid value ' 1' in Chip Status Control",
                                            "Invalid value '0x' in TX Length Byte 2",
                                            "Invalid value '7' in Regulator Control"));
  EXPECT_THAT(FileLog(), Contains("Invalid value 'G1' in Regulator Control"));
}

TEST_F(RegistersTest, FieldCheckPassesDefaultsAndIgnoresFieldsThatAreNeverWritten) {
  RegisterTable fields = DefaultRegisterFields();
  // Lower-case digits pass.
  fields[0x04] = "c2";
  fields[0x0C] = "";
  // 0x0C and the chip ID are never written, so their texts are not checked.
  fields[kChipIdAddress] = "not hex";
  EXPECT_EQ(CheckRegisterFields(fields), 0);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// ---- Read, Write and Set Defaults over the link ----

// The chip behind the far end: register values by address and the ID bytes in the order the
// chip hands them out.
struct Chip {
  // Values by address; tests change single entries before they build the replies.
  std::array<unsigned, kRegisterSlotCount> registers = {
      0x01, 0x02, 0x00, 0x00, 0xC2, 0x00, 0x00, 0x0E, 0x1F, 0x11, 0x40,
      0x87, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The 12 ID bytes, the first one handed out first.
  std::array<unsigned, 12> id = {0x52, 0x30, 0x4D, 0x58, 0x19, 0x07,
                                 0x23, 0xA5, 0x3C, 0x81, 0x0E, 0x5D};

  // One bracketed two-digit value per register from start on, ended by CR LF like a board line;
  // Block(0x18, 2) on these values is "[00][00]\r\n".
  [[nodiscard]] std::string Block(unsigned start, unsigned count) const {
    std::string reply;
    for (unsigned i = 0; i < count; ++i) reply += FormatText("[%2.2X]", registers[start + i]);
    return reply + "\r\n";
  }
  [[nodiscard]] std::string IdBlock() const {
    std::string reply;
    for (const unsigned byte : id) reply += FormatText("[%2.2X]", byte);
    return reply + "\r\n";
  }
  // The replies to the three block reads of a table.
  [[nodiscard]] std::vector<std::string> TableReplies() const {
    // Answers the reads in the order they go out: 23 registers from 0x00, the 12 ID bytes, then 8
    // registers from 0x18.
    return {Block(0x00, 23), IdBlock(), Block(0x18, 8)};
  }
};

// A link on COM5 that answers each frame with the next scripted reply.
class RegisterLinkTest : public RegistersTest {
 protected:
  RegisterLinkTest() { link.Install(); }

  void Answer(const std::vector<std::string>& replies) { link.QueueReplies(replies); }

  // The payloads of the frames answered so far.
  [[nodiscard]] const std::vector<std::string>& Payloads() const { return link.Payloads(); }

  testing::ScriptedLink link;
  Chip chip;
};

TEST_F(RegisterLinkTest, TableReadsThreeBlocksAndJoinsTheIdLastByteFirst) {
  chip.registers[0x16] = 0x6C;
  chip.registers[0x1E] = 0x9A;
  chip.registers[0x1F] = 0x77;
  Answer(chip.TableReplies());
  RegisterTable table;
  int usedCount = 0;
  EXPECT_EQ(ReadRegisterTable(table, usedCount), 0);
  // Each read is "13", the count, then the start: 0x17 = 23 registers from 00, 0x0C = 12 ID bytes
  // from 0x17, and 8 from 0x18.
  EXPECT_THAT(Payloads(), ElementsAre("131700", "130C17", "130818"));
  EXPECT_EQ(usedCount, kUsedRegisterCount);
  EXPECT_EQ(table[0x00], "01");
  EXPECT_EQ(table[0x0B], "87");
  EXPECT_EQ(table[0x16], "6C");
  // The ID goes into one field with its last byte first, so 52 … 5D becomes "5D0E…3052".
  EXPECT_EQ(table[kChipIdAddress], "5D0E813CA5230719584D3052");
  EXPECT_EQ(table[0x1E], "9A");
  EXPECT_EQ(table[0x1F], "77");
}

TEST_F(RegisterLinkTest, ReadFillsTheFieldsShowsRssiAsThreeNumbersAndSetsTheSwitches) {
  chip.registers[0x00] = 0x0C;
  chip.registers[kRssiLevelAddress] = 0x42;
  chip.registers[0x1C] = 0x6B;
  Answer(chip.TableReplies());
  RegisterTable fields;
  fields[kChipIdAddress] = "00";
  EXPECT_EQ(ReadRegisters(fields), 0);
  EXPECT_EQ(fields[0x00], "0C");
  // The RSSI byte 0x42 is shown as three numbers, "1.0.2", not as hex.
  EXPECT_EQ(fields[kRssiLevelAddress], "1.0.2");
  EXPECT_EQ(fields[0x1C], "6B");
  // Read leaves the chip ID field as it was, and 0x10 comes back empty.
  EXPECT_EQ(fields[kChipIdAddress], "00");
  EXPECT_EQ(fields[0x10], "");
  EXPECT_THAT(FileLog(), Contains("top update"));
  EXPECT_EQ(shell.specialFunctions, std::make_pair(1, 0));  // AGC on, main channel PM
}

TEST_F(RegisterLinkTest, AFailedIdBlockFailsTheReadAndLeavesTheFieldsAlone) {
  std::vector<std::string> replies = chip.TableReplies();
  // The ID reply holds 2 of its 12 values, and no third reply is queued.
  replies[1] = "[52][30]\r\n";
  replies.pop_back();
  Answer(replies);
  RegisterTable fields = DefaultRegisterFields();
  EXPECT_EQ(ReadRegisters(fields), 1);
  // The read stops at the failed block; the third block is never asked for.
  EXPECT_THAT(Payloads(), ElementsAre("131700", "130C17"));
  // The fields are filled only after all three blocks succeed, so a failure leaves them as they
  // were.
  EXPECT_EQ(fields, DefaultRegisterFields());
  EXPECT_THAT(FileLog(), Contains("expecting 12 words"));
  EXPECT_THAT(FileLog(), Not(Contains("top update")));
  EXPECT_FALSE(shell.specialFunctions.has_value());
}

TEST_F(RegisterLinkTest, WriteReadsTheChipThenSendsEveryChangeInCommandsOfFifteen) {
  std::vector<std::string> replies = chip.TableReplies();
  // Acknowledgements for the two write commands that follow the three reads.
  replies.insert(replies.end(), {"[00]\r\n", "[00]\r\n"});
  Answer(replies);
  RegisterTable fields = DefaultRegisterFields();
  // Every writable field is set to A5, a change on each one.
  for (const RegisterField& field : kRegisterMap) {
    if (field.writable) fields[field.address] = "A5";
  }
  EXPECT_EQ(WriteRegisters(fields), 0);
  const auto payloads = Payloads();
  ASSERT_EQ(payloads.size(), 5U);
  // Fifteen pairs go in the first command and the other five in the second.
  EXPECT_EQ(payloads[3], "1000A501A502A503A504A505A506A507A508A509A50AA50BA514A516A518A5");
  EXPECT_EQ(payloads[4], "1019A51AA51BA51DA51EA5");
}

TEST_F(RegisterLinkTest, SetDefaultsWritesOnlyWhatDiffersFromTheChip) {
  chip.registers[0x01] = 0x21;
  chip.registers[0x0C] = 0xA5;  // status: never written back
  std::vector<std::string> replies = chip.TableReplies();
  replies.emplace_back("[00]\r\n");
  Answer(replies);
  RegisterTable fields;
  // The fields start empty and end as the defaults.
  EXPECT_EQ(SetRegisterDefaults(fields), 0);
  EXPECT_EQ(fields, DefaultRegisterFields());
  // Of the writable registers only 01 differs, 21 on the chip against a default of 02, so the one
  // write is "100102".
  EXPECT_THAT(Payloads(), ElementsAre("131700", "130C17", "130818", "100102"));
}

TEST_F(RegisterLinkTest, WriteWithNothingChangedSendsNoWrite) {
  Answer(chip.TableReplies());
  EXPECT_EQ(WriteRegisters(DefaultRegisterFields()), 0);
  // The chip is still read, but with nothing different no write goes out.
  EXPECT_THAT(Payloads(), ElementsAre("131700", "130C17", "130818"));
  EXPECT_EQ(FileLog().back(), "No register changed; skipping write");
}

TEST_F(RegisterLinkTest, AnInvalidFieldStopsTheWriteBeforeAnythingIsSent) {
  RegisterTable fields = DefaultRegisterFields();
  fields[0x07] = "";
  // The field check fails first, so not even the read is sent.
  EXPECT_EQ(WriteRegisters(fields), 1);
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Invalid value '' in RX No Response Wait Time"));
  EXPECT_THAT(Payloads(), IsEmpty());
}

}  // namespace
}  // namespace corvex
