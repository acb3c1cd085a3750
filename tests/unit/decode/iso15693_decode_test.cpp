// The ISO 15693 side of the trace decoder: the chip's set-ups, every request the module builds
// (built here by the module itself) with the tag's answer to it, every error code, and frames
// the module never sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "protocols/iso15693/requests.h"

namespace corvex::decode {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every helper and test below goes through this one decoder reference, so a request and the reply
// it drew are read by the same ISO 15693 rules.
const CommandDecoder& Decoder() { return Iso15693Decoder(); }

// Builds SentText from the text alone and leaves its second member at its default, unlike
// UnframedTextIsNoRequest, which sets that member to false and expects no request back.
std::optional<Explanation> Request(const std::string& payload) {
  return Decoder().explainRequest(SentText{payload});
}

// The reply is read against the payload that drew it, because the same text means different things
// per request: "[]" is "no tag" after an inventory but "no answer" after Stay Quiet, and "[00]" is
// "done" after a write.
Explanation Reply(const std::string& payload, const std::string& reply) {
  return Decoder().explainReply(SentText{payload}, reply);
}

// The UID in the byte order it goes out in. The decoder shows it reversed, so 78 56 34 12 00 00 07
// E0 becomes E0 07 00 00 12 34 56 78, which is the first half of kUidBoth.
constexpr const char* kUidAsSent = "78563412000007E0";
constexpr const char* kUidBoth = "E007000012345678 (as sent 78563412000007E0)";
// Every pass-through case in the exchange suite starts with this board command 18; only the
// inventory cases use board command 14 instead.
const Field kPassThrough{"board command", "18 request pass-through"};
const Field kHighRate{"flags", "02 (high data rate)"};
// The first field of every tag answer that has no error, read from the leading 00 inside the
// brackets.
const Field kNoError{"response flags", "00 (no error)"};

// High data rate, every field filled in, as the page leaves them.
Iso15693Params Params(int addressed = 0, int option = 0) {
  // addressedOrOneSlot carries two meanings. For the pass-through commands it makes the request
  // addressed (flags 22). For an inventory it asks for one slot, which is why InventoryParams
  // passes its oneSlot argument through Params.
  Iso15693Params params;
  params.highDataRate = 1;
  params.addressedOrOneSlot = addressed;
  params.option = option;
  // The UID is stored in the order it is sent, so every addressed case expects kUidBoth rather
  // than this text.
  params.uid = kUidAsSent;
  params.firstBlock = "0A";
  // The decoder reads 01 as 2 blocks, so Read Multiple Blocks and Get Multiple Block Security
  // Status both expect entries for blocks 0A and 0B.
  params.numberOfBlocks = "01";
  // Block data is kept as sent as well. The decoder reverses each 4-byte block, so 44332211 is
  // shown as 11223344 with the sent form in parentheses.
  params.data = "44332211";
  params.dsfid = "34";
  params.afi = "12";
  return params;
}

// One row of the exchange suite. index picks the command that params are built into, and payload
// is the exact text the builder must produce. The remaining members give the reply to feed back
// and how the decoder must read each side.
struct ExchangeCase {
  const char* name;
  int index;
  Iso15693Params params;
  std::string payload;  // what the module builds
  std::string requestName;
  std::vector<Field> requestFields;
  std::string reply;
  std::string replyName;
  std::vector<Field> replyFields;
};

// Lets googletest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over ExchangeCase; each row becomes one test, named by the lambda at the end of
// the instantiation.
class Iso15693ExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(Iso15693ExchangeTest, RequestAndReplyReadWithTheirFields) {
  const ExchangeCase& c = GetParam();
  // Each row must build exactly one payload equal to the expected text. That way a change in the
  // builder fails here, before any decoding is checked.
  const auto payloads = Build15693Payloads(c.index, c.params);
  ASSERT_TRUE(payloads.has_value());
  ASSERT_THAT(*payloads, ElementsAre(c.payload));

  // Decodes the expected text; the assertion above has already made it equal to what the builder
  // produced.
  const auto request = Request(c.payload);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name, c.requestName);
  EXPECT_THAT(request->fields, ElementsAreArray(c.requestFields));
  EXPECT_TRUE(request->known);

  // explainReply returns an Explanation even for text it cannot read. So known, checked below, is
  // what tells a real reading from a fallback, as UnreadableRepliesAreUnknown shows.
  const Explanation reply = Reply(c.payload, c.reply);
  EXPECT_EQ(reply.name, c.replyName);
  // Reply fields, like request fields, must match in number and order, so one extra or missing
  // field fails even when the others agree.
  EXPECT_THAT(reply.fields, ElementsAreArray(c.replyFields));
  EXPECT_TRUE(reply.known);
}

Iso15693Params InventoryParams(int afi = 0, int oneSlot = 0) {
  // Starts from Params, yet the UID, blocks and data it fills in must not reach an inventory. The
  // expected payloads hold only flags, command, an optional AFI byte and the mask length, e.g. 14
  // 06 01 00.
  Iso15693Params params = Params(oneSlot);
  params.inventory = 1;
  // A nonzero value adds the AFI flag and the AFI byte from params.afi. Together with one slot
  // this gives 1436011200, flags 36.
  params.selectOrAfi = afi;
  return params;
}

// Builds a 16-slot inventory answer. first must hold the items for slots 0 to 2, and the loop adds
// 13 empty items for slots 3 to 15 plus the line end. For the Inventory row that makes one tag,
// one collision and 1 + 13 = 14 empty slots.
std::string SixteenSlots(const std::string& first) {
  std::string reply = first;
  for (int slot = 3; slot < 16; ++slot) reply += "[]";
  return reply + "\r\n";
}

// Each row builds, decodes and answers one command. For example, in
// ReadSingleBlockWithSecurityStatus the answer 00 01 44332211 reads as no error, a security byte
// 01 and the data. The decoder shows that as "11223344, locked".
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, Iso15693ExchangeTest,
    testing::Values(
        ExchangeCase{"Inventory",
                     kInventory15693,
                     InventoryParams(),
                     "14060100",
                     "ISO 15693 Inventory",
                     {{"board command", "14 inventory"},
                      {"flags", "06 (high data rate, inventory)"},
                      {"command", "01"},
                      {"mask length", "00 (no mask)"},
                      {"slots", "16"}},
                     SixteenSlots("[E0070000FFFFFFFF,42][][z,40]"),
                     "1 tag",
                     {{"slot 0",
                       "UID FFFFFFFF000007E0 (as received E0070000FFFFFFFF), "
                       "RSSI 42 (1.0.2)"},
                      {"slot 2", "collision, RSSI 40 (1.0.0)"},
                      {"collisions", "1"},
                      {"empty slots", "14"}}},
        ExchangeCase{"InventoryWithAfiInOneSlot",
                     kInventory15693,
                     InventoryParams(1, 1),
                     "1436011200",
                     "ISO 15693 Inventory",
                     {{"board command", "14 inventory"},
                      {"flags", "36 (high data rate, inventory, AFI, one slot)"},
                      {"command", "01"},
                      {"AFI", "12"},
                      {"mask length", "00 (no mask)"},
                      {"slots", "1"}},
                     "[]",
                     "no tag",
                     {{"empty slots", "1"}}},
        ExchangeCase{"ReadSingleBlockAddressed",
                     kReadSingleBlock15693,
                     Params(1),
                     "182220" + std::string(kUidAsSent) + "0A",
                     "ISO 15693 Read Single Block",
                     {kPassThrough,
                      {"flags", "22 (high data rate, addressed)"},
                      {"command", "20"},
                      {"UID", kUidBoth},
                      {"first block", "0A"}},
                     "[0044332211]\r\n",
                     "block data",
                     {kNoError, {"block 0A", "11223344"}}},
        ExchangeCase{"ReadSingleBlockWithSecurityStatus",
                     kReadSingleBlock15693,
                     Params(0, 1),
                     "1842200A",
                     "ISO 15693 Read Single Block",
                     {kPassThrough,
                      {"flags", "42 (high data rate, option)"},
                      {"command", "20"},
                      {"first block", "0A"}},
                     "[000144332211]",
                     "block data",
                     {kNoError, {"block 0A", "11223344, locked"}}},
        ExchangeCase{"WriteSingleBlock",
                     kWriteSingleBlock15693,
                     Params(),
                     "1802210A44332211",
                     "ISO 15693 Write Single Block",
                     {kPassThrough,
                      kHighRate,
                      {"command", "21"},
                      {"first block", "0A"},
                      {"data", "11223344 (as sent 44332211)"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{
            "LockBlock",
            kLockBlock15693,
            Params(),
            "1802220A",
            "ISO 15693 Lock Block",
            {kPassThrough, kHighRate, {"command", "22"}, {"first block", "0A"}},
            "[0111]",
            "tag error",
            {{"response flags", "01 (error)"}, {"error code", "11 (block already locked)"}}},
        ExchangeCase{"ReadMultipleBlocks",
                     kReadMultipleBlocks15693,
                     Params(),
                     "1802230A01",
                     "ISO 15693 Read Multiple Blocks",
                     {kPassThrough,
                      kHighRate,
                      {"command", "23"},
                      {"first block", "0A"},
                      {"number of blocks", "01 (2 blocks)"}},
                     "[004433221188776655]",
                     "block data",
                     {kNoError, {"block 0A", "11223344"}, {"block 0B", "55667788"}}},
        ExchangeCase{"StayQuietAddressed",
                     kStayQuiet15693,
                     Params(1),
                     "182202" + std::string(kUidAsSent),
                     "ISO 15693 Stay Quiet",
                     {kPassThrough,
                      {"flags", "22 (high data rate, addressed)"},
                      {"command", "02"},
                      {"UID", kUidBoth}},
                     "[]",
                     "no answer",
                     {}},
        ExchangeCase{"SelectAddressed",
                     kSelect15693,
                     Params(1),
                     "182225" + std::string(kUidAsSent),
                     "ISO 15693 Select",
                     {kPassThrough,
                      {"flags", "22 (high data rate, addressed)"},
                      {"command", "25"},
                      {"UID", kUidBoth}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{"ResetToReady",
                     kResetToReady15693,
                     Params(),
                     "180226",
                     "ISO 15693 Reset to Ready",
                     {kPassThrough, kHighRate, {"command", "26"}},
                     "[z]",
                     "collision",
                     {}},
        ExchangeCase{"WriteAfi",
                     kWriteAfi15693,
                     Params(),
                     "18022712",
                     "ISO 15693 Write AFI",
                     {kPassThrough, kHighRate, {"command", "27"}, {"AFI", "12"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{"LockAfi",
                     kLockAfi15693,
                     Params(),
                     "180228",
                     "ISO 15693 Lock AFI",
                     {kPassThrough, kHighRate, {"command", "28"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{"WriteDsfid",
                     kWriteDsfid15693,
                     Params(),
                     "18022934",
                     "ISO 15693 Write DSFID",
                     {kPassThrough, kHighRate, {"command", "29"}, {"DSFID", "34"}},
                     "[0112]",
                     "tag error",
                     {{"response flags", "01 (error)"},
                      {"error code", "12 (block locked (content cannot change))"}}},
        ExchangeCase{"LockDsfid",
                     kLockDsfid15693,
                     Params(),
                     "18022A",
                     "ISO 15693 Lock DSFID",
                     {kPassThrough, kHighRate, {"command", "2A"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{"GetSystemInformationAddressed",
                     kGetSystemInfo15693,
                     Params(1),
                     "18222B" + std::string(kUidAsSent),
                     "ISO 15693 Get System Information",
                     {kPassThrough,
                      {"flags", "22 (high data rate, addressed)"},
                      {"command", "2B"},
                      {"UID", kUidBoth}},
                     "[000F" + std::string(kUidAsSent) + "34123F0301]",
                     "system information",
                     {kNoError,
                      {"information flags", "0F (DSFID, AFI, memory size, IC reference)"},
                      {"UID", "E007000012345678 (as received 78563412000007E0)"},
                      {"DSFID", "34"},
                      {"AFI", "12"},
                      {"number of blocks", "3f (64 blocks)"},
                      {"block size", "03 (4 bytes)"},
                      {"IC reference", "01"}}},
        ExchangeCase{"GetMultipleBlockSecurityStatus",
                     kGetMultipleBlockSecurityStatus15693,
                     Params(),
                     "18022C0A01",
                     "ISO 15693 Get Multiple Block Security Status",
                     {kPassThrough,
                      kHighRate,
                      {"command", "2C"},
                      {"first block", "0A"},
                      {"number of blocks", "01 (2 blocks)"}},
                     "[000100]",
                     "security status",
                     {kNoError, {"block 0A", "01 (locked)"}, {"block 0B", "00 (not locked)"}}},
        ExchangeCase{"WriteTwoBlocks",
                     kWriteTwoBlocks15693,
                     [] {
                       // Write Two Blocks needs 8 bytes. The stored 8877665544332211 goes out as
                       // 4433221188776655, with its two 4-byte halves swapped, and the decoder
                       // then reverses each block into 11223344 55667788.
                       Iso15693Params params = Params();
                       params.data = "8877665544332211";  // as the page stores 1122334455667788
                       return params;
                     }(),
                     "1802A2070A4433221188776655",
                     "ISO 15693 Write Two Blocks",
                     {kPassThrough,
                      kHighRate,
                      {"command", "A2"},
                      {"manufacturer code", "07"},
                      {"first block", "0A"},
                      {"data", "11223344 55667788 (as sent 4433221188776655)"}},
                     "[00]",
                     "done",
                     {kNoError}},
        ExchangeCase{
            "LockTwoBlocks",
            kLockTwoBlocks15693,
            Params(),
            "1802A3070A",
            "ISO 15693 Lock Two Blocks",
            {kPassThrough,
             kHighRate,
             {"command", "A3"},
             {"manufacturer code", "07"},
             {"first block", "0A"}},
            "[0110]",
            "tag error",
            {{"response flags", "01 (error)"}, {"error code", "10 (block not available)"}}}),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

// Write Multiple Blocks is not one frame. The builder splits the 8 bytes into one Write Single
// Block per 4-byte block, the first at block 0A and the next at 0B, so each payload has to decode
// on its own.
TEST(Iso15693DecodeTest, WriteMultipleBlocksReadsAsOneWriteSingleBlockPerBlock) {
  Iso15693Params params = Params();
  params.data = "8877665544332211";  // as the page stores 1122334455667788
  const auto payloads = Build15693Payloads(kWriteMultipleBlocks15693, params);
  ASSERT_TRUE(payloads.has_value());
  // Exactly two payloads for 8 bytes of data, one per block.
  ASSERT_EQ(payloads->size(), 2U);
  std::vector<std::string> blocks;
  for (const std::string& payload : *payloads) {
    const auto request = Request(payload);
    ASSERT_TRUE(request.has_value()) << payload;
    EXPECT_EQ(request->name, "ISO 15693 Write Single Block");
    // Pairs each block number with its data, so the expected list checks both the order of the
    // frames and which block each one writes.
    blocks.push_back(std::string(request->FieldValue("first block")) + " " +
                     std::string(request->FieldValue("data")));
  }
  EXPECT_THAT(blocks,
              ElementsAre("0A 11223344 (as sent 44332211)", "0B 55667788 (as sent 88776655)"));
}

TEST(Iso15693DecodeTest, FindTagsSearchIsAPlainInventory) {
  // Unlike Params, this sets only the two flags and leaves every other member at its default. The
  // first payload must still decode as an ordinary inventory.
  Iso15693Params params;
  params.highDataRate = 1;
  params.inventory = 1;
  const auto payloads = Build15693Payloads(kInventory15693, params);
  ASSERT_TRUE(payloads.has_value());
  const auto request = Request(payloads->front());
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->name, "ISO 15693 Inventory");
  // Only the flags are checked. With AFI and one slot left unset, just the high-data-rate and
  // inventory bits remain, giving 06.
  EXPECT_EQ(request->FieldValue("flags"), "06 (high data rate, inventory)");
}

TEST(Iso15693DecodeTest, OneSlotHeardOnlyAsACollisionFindsNoTag) {
  // A one-slot inventory, flags 26, whose only item is a collision. No UID was read, so the name
  // is "collision" rather than a tag count, and there are zero empty slots.
  const Explanation reply = Reply("14260100", "[z,5B]");
  EXPECT_EQ(reply.name, "collision");
  EXPECT_THAT(reply.fields, ElementsAre(Field{"slot 0", "collision, RSSI 5B (1.3.3)"},
                                        Field{"collisions", "1"}, Field{"empty slots", "0"}));
}

TEST(Iso15693DecodeTest, ErrorAnswerSpellsTheErrorOutInANote) {
  // Besides its fields, an error answer adds a note that spells out the code and its meaning; here
  // that is error 10 after a Lock Block request.
  const Explanation reply = Reply("1802220A", "[0110]");
  EXPECT_THAT(reply.notes, ElementsAre("Tag error 10: block not available"));
}

TEST(Iso15693DecodeTest, InventoryMaskReadsInBothOrders) {
  // Mask length 10 is hex for 16 bits, so exactly two mask bytes follow. They are sent as 34 12
  // and shown reversed as 1234.
  const auto request = Request(
      "140601"
      "10"
      "3412");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->FieldValue("mask length"), "10 (16 bits)");
  EXPECT_EQ(request->FieldValue("mask"), "1234 (as sent 3412)");
}

TEST(Iso15693DecodeTest, BlocksThatDoNotSplitAreShownAsTheyCame) {
  // The request asked for two 4-byte blocks, but the answer holds only three data bytes after the
  // flags. Because they cannot be cut into blocks, they are shown whole under "data" with a single
  // note.
  const Explanation reply = Reply("1802230A01", "[00443322]");
  EXPECT_EQ(reply.name, "block data");
  EXPECT_EQ(reply.FieldValue("data"), "443322");
  EXPECT_EQ(reply.notes.size(), 1U);
}

TEST(Iso15693DecodeTest, UnreadableRepliesAreUnknown) {
  // Three unreadable shapes: a missing closing bracket, no bracket at all, and an inventory item
  // with a short UID and an empty RSSI. Each must come back with known false.
  EXPECT_FALSE(Reply("1802220A", "[00").known);
  EXPECT_FALSE(Reply("1802220A", "no bracket").known);
  EXPECT_FALSE(Reply("14060100", "[E007,]").known);
}

// One error code in hex and the meaning the decoder must give it.
struct ErrorCase {
  std::string code;
  std::string meaning;
};

class Iso15693ErrorCodeTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(Iso15693ErrorCodeTest, EveryErrorCodeHasItsName) {
  // Response flags 01 mark an error, so the byte after them is the code under test. Lock Block's
  // payload only supplies a request to read the answer against.
  const Explanation reply = Reply("1802220A", "[01" + GetParam().code + "]");
  EXPECT_EQ(reply.name, "tag error");
  EXPECT_EQ(reply.FieldValue("error code"), GetParam().code + " (" + GetParam().meaning + ")");
}

// A0 and DF share one meaning, as do 20 and E0; each pair is checked separately, not just the
// codes named individually.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, Iso15693ErrorCodeTest,
    testing::Values(ErrorCase{"01", "command not supported"},
                    ErrorCase{"02", "command not recognised"},
                    ErrorCase{"03", "option not supported"}, ErrorCase{"0F", "unknown error"},
                    ErrorCase{"10", "block not available"}, ErrorCase{"11", "block already locked"},
                    ErrorCase{"12", "block locked (content cannot change)"},
                    ErrorCase{"13", "block not successfully programmed"},
                    ErrorCase{"14", "block not successfully locked"},
                    ErrorCase{"A0", "custom command error"},
                    ErrorCase{"DF", "custom command error"}, ErrorCase{"20", "reserved error code"},
                    ErrorCase{"E0", "reserved error code"}));

TEST(Iso15693DecodeTest, IsoControlValuesSayCodingDataRateAndSubCarriers) {
  // isoControlMeaning turns an ISO Control register value into text, or nullopt for a value it
  // does not name. The pairs 0x00/0x02 and 0x05/0x07 differ only in bit 0x02, and only in the data
  // rate they report.
  const auto meaning = Decoder().isoControlMeaning;
  EXPECT_EQ(meaning(0x00), "ISO 15693, 1 out of 4, low data rate, one sub-carrier");
  EXPECT_EQ(meaning(0x02), "ISO 15693, 1 out of 4, high data rate, one sub-carrier");
  EXPECT_EQ(meaning(0x07), "ISO 15693, 1 out of 256, high data rate, two sub-carriers");
  EXPECT_EQ(meaning(0x05), "ISO 15693, 1 out of 256, low data rate, two sub-carriers");
  // 0x21 is a value the NFC decoder names, yet here it must give nullopt, like 0x08 and 0x13.
  EXPECT_EQ(meaning(0x08), std::nullopt);
  EXPECT_EQ(meaning(0x13), std::nullopt);
  EXPECT_EQ(meaning(0x21), std::nullopt);
}

class Iso15693ForeignTest : public testing::TestWithParam<const char*> {};

// A payload that is not one of this module's requests must give nullopt outright, not an
// Explanation marked unknown.
TEST_P(Iso15693ForeignTest, IsNoRequestOfThisSide) { EXPECT_EQ(Request(GetParam()), std::nullopt); }

// Other sides' requests and near-misses of this side's own frames. A near-miss is refused as a
// whole rather than read up to where it goes wrong, so one stray digit or a UID cut short is
// enough.
INSTANTIATE_TEST_SUITE_P(
    NeverSent, Iso15693ForeignTest,
    testing::Values("0F", "100121", "1000210100",  // board commands
                    "34005000", "5401", "180012",  // Brisa SID poll, EPC Begin Round and Reset
                    "1800280500112233",            // Brisa Put Block
                    "180021",                      // EPC Lock Whole Memory
                    "14060101",                    // a mask length without its mask
                    "1406013D0000000000000000",    // a mask into the slot number
                    "14020100",                    // an inventory without the inventory flag
                    "18062005",                    // a pass-through with the inventory flag
                    "1882200A",                    // a flag the module never sets
                    "1802A2080A4433221188776655",  // another manufacturer's custom command
                    "1802240A",                    // a command the module never sends
                    "1822207856341200",            // a UID cut short
                    "1802210A443322",              // a block cut short
                    "1802220A0"));                 // an odd digit

TEST(Iso15693DecodeTest, UnframedTextIsNoRequest) {
  // The same text as the Lock Block payload, which decodes when sent through Request, gives
  // nullopt once the second member says it was not framed.
  EXPECT_EQ(Decoder().explainRequest(SentText{"1802220A", false}), std::nullopt);
}

}  // namespace
}  // namespace corvex::decode
