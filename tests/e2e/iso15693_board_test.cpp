// The ISO 15693 module against corvex-board's tags: what the requests do to the tags and what the
// decoders make of the answers, over the pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board_process.h"
#include "chip/special_functions.h"
#include "core_reset.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "log/log.h"
#include "log_lines.h"
#include "protocols/iso15693/replies.h"
#include "protocols/iso15693/requests.h"
#include "protocols/iso15693/script_commands.h"
#include "protocols/iso15693/search.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One ISO 15693 tag of a scenario file; blocks not named hold zeros.
struct TagSpec {
  // Address reverses it for requests, so E007000012345678 goes out as 78563412000007E0.
  std::string_view uid;  // most significant byte first
  std::string_view rssi = "7F";
  // Keyed by block number; a named block's text is written unchecked in place of the zero fill.
  std::map<int, std::string_view> blocks = {};
  // Block numbers written to the scenario's locked array; the LockedBlock case expects an error
  // answer for one of them.
  std::vector<int> locked = {};
  std::string_view dsfid = "00";
  std::string_view afi = "00";
  // Every block from 0 to blockCount-1 is written; an unnamed one becomes 2*blockSize zero digits,
  // which is 00000000 with the default size of 4.
  int blockCount = 8;
  int blockSize = 4;
};

// Adds no escaping; every value passed here is hex digits, which need none.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Separators are written only before the second and later tags, blocks and locked numbers, so no
// trailing commas appear. One tag with blockCount 2 and no named blocks gives "blocks":
// ["00000000","00000000"], "locked": [].
std::string ScenarioJson(const std::vector<TagSpec>& tags) {
  std::ostringstream json;
  json << R"({"tags": [)";
  for (std::size_t t = 0; t < tags.size(); ++t) {
    const TagSpec& tag = tags[t];
    json << (t == 0 ? "" : ",") << R"({"type": "15693", "uid": )" << Quoted(tag.uid)
         << R"(, "dsfid": )" << Quoted(tag.dsfid) << R"(, "afi": )" << Quoted(tag.afi)
         << R"(, "rssi": )" << Quoted(tag.rssi) << R"(, "block_size": )" << tag.blockSize
         << R"(, "blocks": [)";
    for (int block = 0; block < tag.blockCount; ++block) {
      const auto named = tag.blocks.find(block);
      json << (block == 0 ? "" : ",")
           << Quoted(named != tag.blocks.end()
                         ? std::string(named->second)
                         : std::string(2 * static_cast<std::size_t>(tag.blockSize), '0'));
    }
    json << R"(], "locked": [)";
    for (std::size_t l = 0; l < tag.locked.size(); ++l) {
      json << (l == 0 ? "" : ",") << tag.locked[l];
    }
    json << "]}";
  }
  json << "]}";
  return json.str();
}

// The frames every set-up for 1 out of 4, full power, without flags sends.
const std::vector<std::string> kSetUpPayloads = {"100121", "1000210100", "F000", "F1FF"};

// Each test starts its own board through StartBoard, because the field differs from test to test;
// the module is driven through free functions that share Params15693 and the flags.
class Iso15693BoardTest : public ::testing::Test {
 protected:
  Iso15693BoardTest() {
    // ResetCore is called here and again in the destructor, around every test.
    ResetCore();
    SetPortDirectory(dir.Path().string());
  }
  ~Iso15693BoardTest() override { ResetCore(); }

  // corvex-board on COM3 with `tags` as its field, tracing what it receives.
  void StartBoard(const std::vector<TagSpec>& tags) {
    const auto scenario = dir.Path() / "field.json";
    std::ofstream(scenario) << ScenarioJson(tags);
    board_ = std::make_unique<testing::BoardProcess>(
        dir.Path(), 3,
        std::vector<std::string>{"--scenario", scenario.string(), "--trace", "trace"});
    // Points later requests at COM3, in the port directory set by the constructor, once the board
    // there is up.
    SetPortName("COM3");
  }

  // The payloads of the frames the board received, in order.
  [[nodiscard]] std::vector<std::string> Payloads() const {
    return testing::TracePayloads(dir.ReadFile("trace"));
  }

  // Drops the four set-up frames and leaves what the test's own commands sent. If fewer than four
  // were recorded, it returns an empty list, so comparisons fail instead of slicing past the end.
  [[nodiscard]] std::vector<std::string> PayloadsAfterSetUp() const {
    const auto payloads = Payloads();
    if (payloads.size() < kSetUpPayloads.size()) return {};
    return {payloads.begin() + static_cast<std::ptrdiff_t>(kSetUpPayloads.size()), payloads.end()};
  }

  // Requests from here on name the tag, as the page sends a UID it shows.
  static void Address(std::string_view uid) {
    Params15693().addressedOrOneSlot = 1;
    // Kept byte-reversed: E007000012345678 becomes 78563412000007E0, the same form the
    // test-program lines give with set UID.
    Params15693().uid = ReverseHexBytes(uid);
  }

  // Sends one command with the current Params15693 and returns the raw reply. A nonzero status
  // fails the test under the command's table name, but the reply is still returned.
  static std::string Send(int command) {
    std::string reply;
    EXPECT_EQ(Send15693Command(command, reply), 0) << CommandTable15693().at(command).name;
    return reply;
  }

  // Empty when the reply does not decode; callers assert has_value before comparing.
  static std::optional<SystemInfo15693> SystemInfo() {
    return DecodeSystemInfo15693(Send(kGetSystemInfo15693));
  }

  testing::TempDir dir;
  // Collects the message boxes the module raises. Tests expect it to stay empty on success and
  // read BoxTexts when a check is meant to fail.
  testing::RecordingShell shell;

 private:
  // Null until StartBoard runs.
  std::unique_ptr<testing::BoardProcess> board_;
};

// Two tags share slot 5 (their UIDs end in 5); the others answer alone in slots 2 and 12.
constexpr std::string_view kAloneInSlot2 = "E00700000000AB02";
constexpr std::string_view kAloneInSlot12 = "E016000000C0FFEC";
const std::vector<TagSpec> kSlottedField = {
    {.uid = "E007000012345675", .rssi = "62"},  // 1.4.2
    {.uid = kAloneInSlot12, .rssi = "2A"},      // 0.5.2
    {.uid = "E004015000A1B2C5", .rssi = "4B"},  // 1.1.3
    {.uid = kAloneInSlot2, .rssi = "5B"},       // 1.3.3
};

TEST_F(Iso15693BoardTest, InventoryListsLoneTagsBySlotAndACollisionWithItsStrongestSignal) {
  StartBoard(kSlottedField);
  // SetProtocol15693(0) sends the four kSetUpPayloads frames that PayloadsAfterSetUp skips.
  ASSERT_EQ(SetProtocol15693(0), 0);
  Params15693().inventory = 1;
  const Inventory15693 inventory = DecodeInventory15693(Send(kInventory15693));
  // After set-up, exactly one inventory frame goes out.
  EXPECT_THAT(PayloadsAfterSetUp(), ElementsAre("14040100"));
  EXPECT_THAT(inventory.uids, ElementsAre(kAloneInSlot2, kAloneInSlot12));
  // The colliding answers read as the stronger of each signal part: 1.4.2 with 1.1.3 is 1.4.3.
  EXPECT_THAT(inventory.rows,
              ElementsAre(InventoryRow15693{"2", std::string(kAloneInSlot2), "3", "3"},
                          InventoryRow15693{"5", "", "4", "3"},
                          InventoryRow15693{"12", std::string(kAloneInSlot12), "5", "2"}));
  // A collision raises no box; it only shows as a row without a UID.
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// maximum caps how many UIDs ScanUIDs15693 may return; uids lists what it must return, in slot
// order.
struct ScanCase {
  std::size_t maximum;
  std::vector<std::string_view> uids;
};

// Test names and failure messages name the case, not its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << "maximum " << c.maximum; }

class Iso15693ScanTest : public Iso15693BoardTest,
                         public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Iso15693ScanTest, ScanFindsTheLoneTagsInSlotOrderUpToTheMaximum) {
  StartBoard(kSlottedField);
  // Left over from addressed commands: the scan must run a plain 16-slot inventory regardless.
  Params15693().addressedOrOneSlot = 1;
  Params15693().doubleSubCarrier = 1;
  // Starts non-empty to show that the scan replaces the vector's contents instead of appending to
  // them.
  std::vector<std::string> uids = {"stale"};
  ASSERT_EQ(ScanUIDs15693(uids, GetParam().maximum), 0);
  EXPECT_THAT(uids, ElementsAreArray(GetParam().uids));
  // The whole trace is compared because the scan does its own set-up. Its second frame differs
  // from kSetUpPayloads, its inventory frame differs from the inventory test's, and nothing
  // follows it.
  EXPECT_THAT(Payloads(), ElementsAre("100121", "1000210102", "F000", "F1FF", "14060100"));
  // After the scan, coding is back at 0 and the protocol-changed flag is clear, despite the
  // doubleSubCarrier and addressing values left set before it.
  EXPECT_EQ(Coding15693(), 0);
  EXPECT_EQ(ProtocolChangedFlag(), 0);
}

// A maximum of 1 keeps only the slot 2 tag. kMaxUids15693 admits both lone tags; the colliding
// slot 5 adds none either way.
INSTANTIATE_TEST_SUITE_P(Maximum, Iso15693ScanTest,
                         ::testing::Values(ScanCase{1, {kAloneInSlot2}},
                                           ScanCase{kMaxUids15693,
                                                    {kAloneInSlot2, kAloneInSlot12}}),
                         [](const ::testing::TestParamInfo<ScanCase>& info) {
                           // The names come out as Of1 and as Of followed by the value of
                           // kMaxUids15693.
                           return "Of" + std::to_string(info.param.maximum);
                         });

// Block 3 of the memory tag is locked; the tag is of manufacturer 07, so it takes Write Two
// Blocks.
constexpr std::string_view kMemoryTagUid = "E007000012345678";
const TagSpec kMemoryTag = {.uid = kMemoryTagUid, .locked = {3}};

// Each case writes, compares everything sent after set-up with writePayloads, then reads the same
// blocks back and expects data unchanged.
struct WriteCase {
  const char* name;
  int writeCommand;
  std::string_view firstBlock;
  std::string_view numberOfBlocks;  // minus one
  std::string_view data;            // as the page shows it
  std::string_view writeReply;
  std::vector<std::string> writePayloads;
  int readCommand;  // -1: nothing to read back
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class Iso15693WriteTest : public Iso15693BoardTest,
                          public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Iso15693WriteTest, WrittenBlocksReadBackAsThePageShowsThem) {
  const WriteCase& c = GetParam();
  StartBoard({kMemoryTag});
  ASSERT_EQ(SetProtocol15693(0), 0);
  Address(kMemoryTagUid);
  Iso15693Params& params = Params15693();
  params.firstBlock = c.firstBlock;
  params.numberOfBlocks = c.numberOfBlocks;
  // Entered as the page shows it and stored reversed: CAFEF00D goes out as 0DF0FECA at the end of
  // the frame for block 02.
  params.data = ReverseHexBytes(c.data);
  // The reply is the bracketed answer followed by CR LF: [00] on success, [0112] for the locked
  // block.
  EXPECT_EQ(Send(c.writeCommand), std::string(c.writeReply) + "\r\n");
  EXPECT_THAT(PayloadsAfterSetUp(), ElementsAreArray(c.writePayloads));
  EXPECT_THAT(shell.boxes, IsEmpty());
  if (c.readCommand < 0) return;

  const std::string reply = Send(c.readCommand);
  // Eight hex digits make one block, so 16-digit data reads back as two blocks; only the
  // multiple-block decoder needs the count.
  const int blocks = static_cast<int>(c.data.size() / 8);
  // Both decoders must undo the byte order so that the result equals the data as entered.
  EXPECT_EQ(c.readCommand == kReadSingleBlock15693 ? DecodeReadSingleBlock15693(reply)
                                                   : DecodeReadMultipleBlocks15693(reply, blocks),
            c.data)
      << reply;
}

// Each block's four bytes are reversed on their own: 1122334455667788 sends 44332211 to block 04
// and 88776655 to block 05, in separate frames. WriteTwoBlocks puts both of its blocks in one
// frame.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Iso15693WriteTest,
    ::testing::Values(WriteCase{"WriteSingleBlock",
                                kWriteSingleBlock15693,
                                "02",
                                "",
                                "CAFEF00D",
                                "[00]",
                                {"18202178563412000007E0020DF0FECA"},
                                kReadSingleBlock15693},
                      WriteCase{
                          "WriteMultipleBlocks",
                          kWriteMultipleBlocks15693,
                          "04",
                          "01",
                          "1122334455667788",
                          "[00]",
                          {"18202178563412000007E00444332211", "18202178563412000007E00588776655"},
                          kReadMultipleBlocks15693},
                      WriteCase{"WriteTwoBlocks",
                                kWriteTwoBlocks15693,
                                "06",
                                "01",
                                "99AABBCCDDEEFF00",
                                "[00]",
                                {"1820A20778563412000007E006CCBBAA9900FFEEDD"},
                                kReadMultipleBlocks15693},
                      // Error flag 01, ISO 15693 error 12: the block is locked.
                      WriteCase{"LockedBlock",
                                kWriteSingleBlock15693,
                                "03",
                                "",
                                "12345678",
                                "[0112]",
                                {"18202178563412000007E00378563412"},
                                -1}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Another tag beside it would garble every answer that is not addressed to one of them.
constexpr std::string_view kInfoTagUid = "E00700005AA5C3D2";
// The info tag differs from the default in every field the information reports: DSFID 5D, AFI A2,
// 12 blocks of 8 bytes.
const std::vector<TagSpec> kInfoField = {
    {.uid = kInfoTagUid, .dsfid = "5D", .afi = "A2", .blockCount = 12, .blockSize = 8},
    {.uid = "E007000012345678", .dsfid = "01", .afi = "02"},
};

TEST_F(Iso15693BoardTest, SystemInfoDescribesTheAddressedTagAndOnlyItsUidPassesTheCheck) {
  StartBoard(kInfoField);
  ASSERT_EQ(SetProtocol15693(0), 0);
  Address(kInfoTagUid);
  const auto info = SystemInfo();
  ASSERT_TRUE(info.has_value());
  // Fields come back in lower case, and the last two are one less than the counts: 12 blocks give
  // 0b, and 8 bytes give 07.
  EXPECT_EQ(*info, (SystemInfo15693{std::string(kInfoTagUid), "5d", "a2", "0b", "07"}));
  // A matching UID returns 0 and raises no box.
  EXPECT_EQ(CheckSystemInfoUid15693(*info, 1, kInfoTagUid), 0);
  EXPECT_THAT(shell.boxes, IsEmpty());
  // A different UID returns 1 and raises one box naming the reply's UID and the expected one.
  EXPECT_EQ(CheckSystemInfoUid15693(*info, 1, "E0070000AAAAAAAA"), 1);
  EXPECT_THAT(shell.BoxTexts(),
              ElementsAre("Invalid UID number in reply E00700005AA5C3D2 !- E0070000AAAAAAAA"));
}

TEST_F(Iso15693BoardTest, WrittenAfiAndDsfidShowInTheSystemInformation) {
  StartBoard(kInfoField);
  ASSERT_EQ(SetProtocol15693(0), 0);
  Address(kInfoTagUid);
  Params15693().afi = "3C";
  EXPECT_EQ(Send(kWriteAfi15693), "[00]\r\n");
  Params15693().dsfid = "7E";
  EXPECT_EQ(Send(kWriteDsfid15693), "[00]\r\n");
  const auto info = SystemInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(*info, (SystemInfo15693{std::string(kInfoTagUid), "7e", "3c", "0b", "07"}));
  // All three frames carry the reversed UID D2C3A55A000007E0. AFI 3C and DSFID 7E are single
  // bytes, so they go out as entered.
  EXPECT_THAT(PayloadsAfterSetUp(),
              ElementsAre("182027D2C3A55A000007E03C", "182029D2C3A55A000007E07E",
                          "18202BD2C3A55A000007E0"));
}

TEST_F(Iso15693BoardTest, TestProgramLinesReadABlockIntoTheReplyBuffer) {
  StartBoard({{.uid = kMemoryTagUid, .blocks = {{5, "11223344"}}}});
  std::vector<std::string_view> lines = {"set data_coding_mode 4", "set_protocol",
                                         "flag address 1",         "set UID 78563412000007E0",
                                         "set first_block 05",     "read_single_block"};
  std::string reply;
  // An execute of 0 only checks the lines and 1 carries them out; line numbers restart at 1 on
  // each run.
  const auto run = [&](int execute) {
    int lineNumber = 0;
    for (const std::string_view line : lines) {
      EXPECT_EQ(Handle15693Command(execute, line, "read.tp", ++lineNumber, reply), 0) << line;
    }
  };
  run(0);
  EXPECT_THAT(Payloads(), IsEmpty()) << "checking the program at load time sends nothing";
  run(1);
  // A test-program line gets the raw reply, undecoded: block 5, stored as 11223344, reads 44332211
  // after the 00 status.
  EXPECT_EQ(reply, "[0044332211]\r\n");
  EXPECT_THAT(Payloads(),
              ElementsAre("100121", "1000210100", "F000", "F1FF", "18202078563412000007E005"));

  // A block the tag lacks: the program's checks compare the tag's error answer as it came.
  lines = {"set first_block 09", "read_single_block"};
  // Only the two new lines run; the protocol, addressing and UID set by the earlier run are still
  // in effect.
  run(1);
  // Block 09 is past the default eight blocks. The error answer becomes the reply, and no box is
  // raised.
  EXPECT_EQ(reply, "[0110]\r\n");
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// A block number read as the C library reads hexadecimal numbers: "0x0A" is block 0A.
TEST_F(Iso15693BoardTest, TestProgramWritesFromAFirstBlockWrittenWithAHexPrefix) {
  // Sixteen blocks, so that blocks 0A and 0B both exist.
  StartBoard({{.uid = kMemoryTagUid, .blockCount = 16}});
  const std::vector<std::string_view> lines = {
      "set data_coding_mode 4",    "set_protocol",          "flag address 1",
      "set UID 78563412000007E0",  "set first_block 0x0A",  "set number_of_blocks 0x01",
      "set data 8877665544332211", "write_multiple_blocks", "set first_block 0A",
      "set number_of_blocks 01",   "read_multiple_blocks"};
  std::string reply;
  int lineNumber = 0;
  for (const std::string_view line : lines) {
    EXPECT_EQ(Handle15693Command(1, line, "write.tp", ++lineNumber, reply), 0) << line;
  }
  // Both prefixed values arrive as plain bytes. First block 0A with number_of_blocks 0x01 gives
  // two write frames, for 0A and 0B, and the read sends 0A with a count of 01.
  EXPECT_THAT(PayloadsAfterSetUp(),
              ElementsAre("18202178563412000007E00A44332211", "18202178563412000007E00B88776655",
                          "18202378563412000007E00A01"));
  // set data takes the reversed form that ReverseHexBytes makes in the write cases:
  // 8877665544332211 puts 44332211 in block 0A and 88776655 in block 0B, and the raw read lists
  // them in that order.
  EXPECT_EQ(reply, "[004433221188776655]\r\n");
  EXPECT_THAT(shell.boxes, IsEmpty());
}

TEST_F(Iso15693BoardTest, AfterAProtocolChangeCommandsAreLoggedAndNotSent) {
  StartBoard({kMemoryTag});
  ASSERT_EQ(SetProtocol15693(0), 0);
  // With the flag set, each command returns 1, sends nothing and leaves the reply as it was; the
  // reply is preset so that any change would show.
  SetProtocolChangedFlag(1);
  Address(kMemoryTagUid);
  Params15693().firstBlock = "00";
  std::string reply = "[00C0FFEE00]";
  EXPECT_EQ(Send15693Command(kReadSingleBlock15693, reply), 1);
  // A test program's line goes the same way, and the program goes on.
  EXPECT_EQ(Handle15693Command(1, "read_single_block", "read.tp", 1, reply), 0);
  EXPECT_EQ(reply, "[00C0FFEE00]");
  // Only the set-up frames reach the board: neither read was sent.
  EXPECT_EQ(Payloads(), kSetUpPayloads);
  const auto log = testing::LogTexts(dir.ReadFile(std::string(kLogFileName)));
  // The last two log lines are the two refusals, one for each command.
  ASSERT_GE(log.size(), 2U);
  EXPECT_THAT(std::vector(log.end() - 2, log.end()),
              ElementsAre("Please, set Protocol", "Please, set Protocol"));
  EXPECT_THAT(shell.boxes, IsEmpty());
}

}  // namespace
}  // namespace corvex
