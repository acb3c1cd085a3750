// The NFC side of the trace decoder: every request the NFC module builds, by its standard's
// name and fields, and every answer the board gives to them, the target's board's output too.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/decoders.h"
#include "link/hex_field.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"

namespace corvex::decode {
namespace {

using Fields = std::vector<Field>;

// Fields as "name = value", which a failure prints legibly.
std::vector<std::string> Texts(const Fields& fields) {
  // Turns each field into one "name = value" string, so EXPECT_EQ on two lists prints any
  // mismatching names and values side by side.
  std::vector<std::string> texts;
  for (const Field& field : fields) texts.push_back(field.name + " = " + field.value);
  return texts;
}

// The packets of a file transfer and of messages, as the module builds them.
std::string Packet(unsigned number, unsigned flags, std::string_view data) {
  // Hex-encodes the data and adds its digit count to the flag bits to make the length field. For
  // "end" that is 656E64, 6 digits; with the file bit the LastFilePacket row expects length field
  // 4006 and LEN 09: 1 + 2 + 1 + 2 + 3 bytes.
  const std::string digits = BytesToHex(data);
  return nfc::DataExchangePayload(number, flags + static_cast<unsigned>(digits.size()), digits);
}

// The request the module builds for `index` with the page's start values, a found target, the
// data "hello" and packet number 2.
std::string Built(int index) {
  // Only the UID and the data are set; every other member keeps the parameter block's start
  // values.
  NfcParameterBlock params;
  params.uid = "08012345";
  params.data = "hello";
  // One found target, pairing the UID the page shows with the full NFCID1 behind it. The Select
  // row expects the full value, with the short one in parentheses.
  const std::vector<iso14443a::UidEntry> uids = {{"08012345", "080123456F"}};
  // value() throws std::bad_optional_access if the builder refuses the index. That would end the
  // run while the case lists are being built, before any test starts.
  return BuildNfcPayload(index, params, uids, 2).value();
}

// Twenty hex digits, ten bytes, expected as NFCID3 by the target set-up, ATR_REQ, WUP_REQ and
// ATR_RES rows. Built never sets it, so ATR_REQ and WUP_REQ carry it without the test supplying
// it.
constexpr std::string_view kCid = "0123456789ABCDEF0123";
// The first field of every D4-framed request: the target and initiator set-ups, the link requests,
// data exchange, and the accept and refuse answers.
const Field kFrame{"board command", "D4 NFC frame"};

// One request row. framed goes into SentText, so the same text can be tried both ways: "00F" is
// accepted unframed here and refused framed in the foreign list.
struct RequestCase {
  std::string label;
  std::string sent;
  bool framed;
  std::string name;
  Fields fields;
};

// Lets googletest name a failing row by its label.
void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.label; }

class NfcRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(NfcRequestTest, IsNamedWithItsFieldsInWireOrder) {
  const RequestCase& c = GetParam();
  // The text must give a request that is marked known; its name and then its fields, in order, are
  // compared next.
  const auto request = NfcDecoder().explainRequest(SentText{c.sent, c.framed});
  // Prints the sent text when no request came back at all, before the other checks would
  // dereference nothing.
  ASSERT_TRUE(request.has_value()) << c.sent;
  EXPECT_TRUE(request->known);
  EXPECT_EQ(request->name, c.name);
  EXPECT_EQ(Texts(request->fields), Texts(c.fields));
}

// LEN counts itself and every byte after it; D403D4F0, for example, gives 03 for LEN, D4 and F0.
// In the file rows the length field adds flag bits to the digit count: "<<FILE>>a.bin;100" is 17
// bytes, 34 digits or 0x22, and with the file and more-to-come bits that gives C022 and LEN 0x17,
// 23.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, NfcRequestTest,
    ::testing::Values(
        RequestCase{"SerialModeOff", "00F", false, "NFC serial mode off", {}},
        RequestCase{"SetUpInitiator",
                    "1000210131",
                    true,
                    "NFC set-up",
                    {{"board command", "10 register write"},
                     {"register 00 (Chip Status Control)", "21"},
                     {"register 01 (ISO Control)", "31 (NFC initiator, passive, 106 kbit/s)"}}},
        RequestCase{"SetUpActiveTarget",
                    "100021012B",
                    true,
                    "NFC set-up",
                    {{"board command", "10 register write"},
                     {"register 00 (Chip Status Control)", "21"},
                     {"register 01 (ISO Control)", "2B (NFC target, active, 424 kbit/s)"}}},
        RequestCase{
            "LeaveForIso",
            "100021",
            true,
            "NFC leave for ISO",
            {{"board command", "10 register write"}, {"register 00 (Chip Status Control)", "21"}}},
        RequestCase{
            "LeaveForFeliCa",
            "100001",
            true,
            "NFC leave for FeliCa",
            {{"board command", "10 register write"}, {"register 00 (Chip Status Control)", "01"}}},
        RequestCase{"TargetSetUp",
                    "D40DD40C" + std::string(kCid),
                    true,
                    "NFC target set-up",
                    {kFrame,
                     {"LEN", "0D (13 bytes from LEN on)"},
                     {"command", "D40C"},
                     {"NFCID3", std::string(kCid)}}},
        RequestCase{"PassiveInitiatorSetUp",
                    "D403D4F0",
                    true,
                    "NFC initiator set-up",
                    {kFrame,
                     {"LEN", "03 (3 bytes from LEN on)"},
                     {"command", "D4F0"},
                     {"mode", "passive"}}},
        RequestCase{
            "ActiveInitiatorSetUp",
            "D403D4F1",
            true,
            "NFC initiator set-up",
            {kFrame, {"LEN", "03 (3 bytes from LEN on)"}, {"command", "D4F1"}, {"mode", "active"}}},
        RequestCase{"Sdd",
                    Built(nfc::kSdd),
                    true,
                    "NFC SDD",
                    {{"board command", "A0 SDD"}, {"targets", "01 (every target)"}}},
        RequestCase{"Select",
                    Built(nfc::kSelect),
                    true,
                    "NFC Select",
                    {{"board command", "A2 Select"}, {"NFCID1", "080123456F (shown as 08012345)"}}},
        RequestCase{"SelectByNfcid2",
                    "A201FE0123456789AB",
                    true,
                    "NFC Select",
                    {{"board command", "A2 Select"}, {"NFCID2", "01FE0123456789AB"}}},
        RequestCase{"Polling",
                    Built(nfc::kPolling),
                    true,
                    "NFC Polling",
                    {{"board command", "44 Polling"}, {"slots", "00 (1 slot)"}}},
        RequestCase{"PollingOf16Slots",
                    "440F",
                    true,
                    "NFC Polling",
                    {{"board command", "44 Polling"}, {"slots", "0F (16 slots)"}}},
        RequestCase{"Attribute",
                    Built(nfc::kAttribute),
                    true,
                    "NFC ATR_REQ",
                    {kFrame,
                     {"LEN", "11 (17 bytes from LEN on)"},
                     {"command", "D400"},
                     {"NFCID3", std::string(kCid)},
                     {"DID", "01"},
                     {"BS", "08 (above normal)"},
                     {"BR", "08 (above normal)"},
                     {"PP", "04"}}},
        RequestCase{"WakeUp",
                    Built(nfc::kWakeUp),
                    true,
                    "NFC WUP_REQ",
                    {kFrame,
                     {"LEN", "0E (14 bytes from LEN on)"},
                     {"command", "D402"},
                     {"NFCID3", std::string(kCid)},
                     {"DID", "01"}}},
        RequestCase{
            "ParameterSelection",
            Built(nfc::kParameterSelection),
            true,
            "NFC PSL_REQ",
            {kFrame, {"LEN", "04 (4 bytes from LEN on)"}, {"command", "D404"}, {"DID", "01"}}},
        RequestCase{"DataExchange",
                    Built(nfc::kDataExchange),
                    true,
                    "NFC DEP_REQ",
                    {kFrame,
                     {"LEN", "0B (11 bytes from LEN on)"},
                     {"command", "D416"},
                     {"PFB", "02 (packet number 2)"},
                     {"length field", "000A (10 digits)"},
                     {"data", "68656C6C6F (\"hello\")"},
                     {"packet", "message"}}},
        RequestCase{
            "Deselect",
            Built(nfc::kDeselect),
            true,
            "NFC DSL_REQ",
            {kFrame, {"LEN", "04 (4 bytes from LEN on)"}, {"command", "D408"}, {"DID", "01"}}},
        RequestCase{
            "Release",
            Built(nfc::kRelease),
            true,
            "NFC RLS_REQ",
            {kFrame, {"LEN", "04 (4 bytes from LEN on)"}, {"command", "D40A"}, {"DID", "01"}}},
        RequestCase{"FileHeader",
                    Packet(0, nfc::kFilePacketBit | nfc::kMorePacketBit, "<<FILE>>a.bin;100"),
                    true,
                    "NFC DEP_REQ",
                    {kFrame,
                     {"LEN", "17 (23 bytes from LEN on)"},
                     {"command", "D416"},
                     {"PFB", "00 (packet number 0)"},
                     {"length field", "C022 (34 digits; file, more to come)"},
                     {"data", BytesToHex("<<FILE>>a.bin;100") + " (\"<<FILE>>a.bin;100\")"},
                     {"packet", "file header"},
                     {"file name", "a.bin"},
                     {"file size", "100 bytes"}}},
        RequestCase{"FullFilePacket",
                    Packet(0, nfc::kFilePacketBit | nfc::kMorePacketBit, std::string(74, 'x')),
                    true,
                    "NFC DEP_REQ",
                    {kFrame,
                     {"LEN", "50 (80 bytes from LEN on)"},
                     {"command", "D416"},
                     {"PFB", "00 (packet number 0)"},
                     {"length field", "C094 (148 digits; file, more to come)"},
                     {"data", BytesToHex(std::string(74, 'x')) + " (74 bytes)"},
                     {"packet", "file data (more to come)"}}},
        RequestCase{"LastFilePacket",
                    Packet(0, nfc::kFilePacketBit, "end"),
                    true,
                    "NFC DEP_REQ",
                    {kFrame,
                     {"LEN", "09 (9 bytes from LEN on)"},
                     {"command", "D416"},
                     {"PFB", "00 (packet number 0)"},
                     {"length field", "4006 (6 digits; file)"},
                     {"data", "656E64 (3 bytes)"},
                     {"packet", "file data (last packet)"}}},
        RequestCase{"QuietMessage",
                    Packet(3, nfc::kQuietPacketBit, "hi"),
                    true,
                    "NFC DEP_REQ",
                    {kFrame,
                     {"LEN", "08 (8 bytes from LEN on)"},
                     {"command", "D416"},
                     {"PFB", "03 (packet number 3)"},
                     {"length field", "2004 (4 digits; quiet)"},
                     {"data", "6869 (\"hi\")"},
                     {"packet", "quiet message (acknowledged, not shown)"}}},
        RequestCase{"PacketAccepted",
                    std::string(nfc::kAcceptPayload),
                    true,
                    "NFC packet accepted",
                    {kFrame, {"answer", "10 (accept)"}}},
        RequestCase{"PacketRefused",
                    std::string(nfc::kRefusePayload),
                    true,
                    "NFC packet refused",
                    {kFrame, {"answer", "11 (refuse)"}}}),
    [](const auto& info) { return info.param.label; });

// A header's file name runs to its last semicolon, so "x;y;big" gives the name x;y. A size that is
// not a number is reported as nfc::kSizeUnknown instead of the packet being refused.
TEST(NfcRequestTest, HeaderWhoseSizeIsNoCountSaysSo) {
  const auto request = NfcDecoder().explainRequest(
      SentText{Packet(0, nfc::kFilePacketBit | nfc::kMorePacketBit, "<<FILE>>x;y;big"), true});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->FieldValue("file name"), "x;y");
  EXPECT_EQ(request->FieldValue("file size"), nfc::kSizeUnknown);
}

// Other sides' payloads, and shapes the NFC module never builds.
class NfcForeignRequestTest : public ::testing::TestWithParam<SentText> {};

TEST_P(NfcForeignRequestTest, IsNotNamed) {
  // Each text must give nullopt; the streamed text says which one did not.
  EXPECT_EQ(NfcDecoder().explainRequest(GetParam()), std::nullopt) << GetParam().text;
}

// Other protocols' requests, register writes that are no NFC set-up, UIDs of a length no NFCID1
// has, lengths that disagree with LEN or the length field, and texts whose framing is wrong for
// their shape.
INSTANTIATE_TEST_SUITE_P(
    OtherSidesAndOtherShapes, NfcForeignRequestTest,
    ::testing::Values(SentText{"180320", true},                // a pass-through request
                      SentText{"14060100", true},              // an inventory
                      SentText{"1000210102", true},            // ISO 15693 set up
                      SentText{"1001310131", true},            // not register 00 first
                      SentText{"1000210124", true},            // no NFC mode
                      SentText{"100022", true},                // register 00 := something else
                      SentText{"A002", true},                  // SDD of something other than all
                      SentText{"A20801234", true},             // a UID of no length
                      SentText{"A2080123", true},              // a UID of no length
                      SentText{"44", true},                    // Polling without its slots
                      SentText{"440000", true},                // Polling with more
                      SentText{"D404D40201", true},            // WUP_REQ without NFCID3
                      SentText{"D405D4040101", true},          // PSL_REQ with more than DID
                      SentText{"D404D40501", true},            // a response code
                      SentText{"D403D5F0", true},              // CMD0 of a response
                      SentText{"D405D40801", true},            // LEN wrong
                      SentText{"D406D416000004", true},        // fewer data than counted
                      SentText{"D409D41600000268690A", true},  // more data than counted
                      SentText{"D412", true},                  // neither accept nor refuse
                      SentText{"CC", true},                    // Digitest
                      SentText{"00F", true},                   // the text framed
                      SentText{"00F0", false},                 // another text
                      SentText{".EFC:040;", false},            // a Digitest packet
                      SentText{"D4****D400", true}));          // masked digits

TEST(NfcIsoControlTest, NamesEveryNfcModeAndNothingElse) {
  const auto meaning = NfcDecoder().isoControlMeaning;
  // The NFC decoder must supply this function at all before any value is passed to it.
  ASSERT_NE(meaning, nullptr);
  // Target and initiator modes, passive and active, at several rates. The values beside them in
  // the loop, such as 0x20, 0x24 and 0x3C, must name nothing, and so must 0x00 and 0x02.
  EXPECT_EQ(meaning(0x21), "NFC target, passive, 106 kbit/s");
  EXPECT_EQ(meaning(0x23), "NFC target, passive, 424 kbit/s");
  EXPECT_EQ(meaning(0x2A), "NFC target, active, 212 kbit/s");
  EXPECT_EQ(meaning(0x32), "NFC initiator, passive, 212 kbit/s");
  EXPECT_EQ(meaning(0x39), "NFC initiator, active, 106 kbit/s");
  EXPECT_EQ(meaning(0x3B), "NFC initiator, active, 424 kbit/s");
  for (const unsigned other :
       {0x00U, 0x02U, 0x20U, 0x24U, 0x28U, 0x2CU, 0x30U, 0x34U, 0x3CU, 0x41U, 0x11U}) {
    EXPECT_EQ(meaning(other), std::nullopt) << other;
  }
}

// One reply row. name, fields and notes must all match exactly, an empty notes list included.
struct ReplyCase {
  std::string label;
  std::string sent;
  std::string reply;
  std::string name;
  Fields fields;
  std::vector<std::string> notes;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.label; }

class NfcReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(NfcReplyTest, ReadsAsTheCoreReadsIt) {
  const ReplyCase& c = GetParam();
  // The reply is read against the request sent before it, decoded as framed. This holds even for
  // link status and received packets, which the target's board outputs unasked after whatever went
  // out last.
  const Explanation reply = NfcDecoder().explainReply(SentText{c.sent, true}, c.reply);
  EXPECT_TRUE(reply.known) << c.reply;
  EXPECT_EQ(reply.name, c.name);
  // Fields are compared as text, in order, so a reordered or extra field fails the row.
  EXPECT_EQ(Texts(reply.fields), Texts(c.fields));
  EXPECT_EQ(reply.notes, c.notes);
}

// A file header as the target's board outputs it: packet number 00, length field C020, then the
// text. "<<FILE>>a.bin;93" is 16 bytes, 32 digits or 0x20, and the other bits are the file and
// more-to-come flags that gave C022 in the request rows.
const std::string kHeaderDigits = BytesToHex("<<FILE>>a.bin;93");
const std::string kHeaderItem = "00C020" + kHeaderDigits;
// The fields every whole reading of kHeaderItem must give. The single, split and link-up rows
// share them, so all three must read the header the same way.
const Fields kHeaderFields = {{"packet number", "00"},
                              {"length field", "C020 (32 digits; file, more to come)"},
                              {"data", kHeaderDigits + " (\"<<FILE>>a.bin;93\")"},
                              {"packet", "file header"},
                              {"file name", "a.bin"},
                              {"file size", "93 bytes"}};

// A reply that is only part of an answer is named by its place (begins, continues, ends) and shown
// as a piece. A line end inside one reply still yields the whole header, as ReceivedHeaderInPieces
// shows. Digits past the length field's count are kept apart: in 004004656E64FF, 4004 allows 4
// digits, 656E, leaving 64FF "beyond the length". SDD values of 10 or 18 digits are NFCID1s; the
// 12-digit one only counts in a note.
INSTANTIATE_TEST_SUITE_P(
    EveryAnswer, NfcReplyTest,
    ::testing::Values(
        ReplyCase{"SetUpWithTheLeaveAnswer",
                  "1000210131",
                  "[00]\r\n[00]\r\n",
                  "done",
                  {},
                  {"2 answers \"[00]\": the first is the board's to \"00F\""}},
        ReplyCase{"InitiatorSetUp", "D403D4F0", "[00]\r\n", "done", {}, {}},
        ReplyCase{"TargetSetUp",
                  "D40DD40C" + std::string(kCid),
                  "[00]\r\n",
                  "done",
                  {},
                  {"the board waits as target until an initiator finds it"}},
        ReplyCase{"SddFoundOne",
                  Built(nfc::kSdd),
                  "[080123456F]\r\n",
                  "1 target",
                  {{"NFCID1", "080123456F (shown as 08012345)"}},
                  {}},
        ReplyCase{"SddFoundTwoAndAValueOfNoUidLength",
                  Built(nfc::kSdd),
                  "[080123456F][0801234567AB][A1B2C3D804E5F6A7B1]\r\n",
                  "2 targets",
                  {{"NFCID1 1", "080123456F (shown as 08012345)"},
                   {"NFCID1 2", "A1B2C3D804E5F6A7B1 (shown as A1B2C304E5F6A7)"}},
                  {"1 value(s) of no UID length: Invalid UID length"}},
        ReplyCase{"SddFoundNone", Built(nfc::kSdd), "[]\r\n", "no target", {}, {}},
        ReplyCase{"Selected",
                  Built(nfc::kSelect),
                  "[20]\r\n",
                  "selected",
                  {{"answer", "20 (selected)"}},
                  {}},
        ReplyCase{
            "NotSelected", Built(nfc::kSelect), "[04]\r\n", "not selected", {{"answer", "04"}}, {}},
        ReplyCase{"SelectedNone", Built(nfc::kSelect), "[]\r\n", "no target", {}, {}},
        ReplyCase{"PollingFoundOne",
                  Built(nfc::kPolling),
                  "[120101FE0123456789ABFFFFFFFFFFFFFFFF]\r\n",
                  "1 target",
                  {{"NFCID2 (IDm)", "01FE0123456789AB"}, {"PMm", "FFFFFFFFFFFFFFFF"}},
                  {}},
        ReplyCase{"PollingFoundNone", Built(nfc::kPolling), "[]\r\n", "no target", {}, {}},
        ReplyCase{"Activated",
                  Built(nfc::kAttribute),
                  "[00]\r\n",
                  "done",
                  {},
                  {"the target answered: the link is activated"}},
        ReplyCase{"AtrRes",
                  Built(nfc::kAttribute),
                  "[D5010123456789ABCDEF01230000000E3224666D]\r\n",
                  "ATR_RES",
                  {{"command", "D501"},
                   {"NFCID3", std::string(kCid)},
                   {"DID", "00"},
                   {"BS", "00"},
                   {"BR", "00"},
                   {"TO", "0E (WT 14: response waiting time 4949.0 ms)"},
                   {"PP", "32 (LR 254 bytes, general bytes)"},
                   {"general bytes", "24666D"}},
                  {}},
        ReplyCase{"NoTargetToActivate",
                  Built(nfc::kAttribute),
                  "[]\r\n",
                  "no target",
                  {},
                  {"no target took the request"}},
        ReplyCase{"WokenUp",
                  Built(nfc::kWakeUp),
                  "[00]\r\n",
                  "done",
                  {},
                  {"the target woke: the link is activated again"}},
        ReplyCase{
            "ParametersSelected", Built(nfc::kParameterSelection), "[00]\r\n", "done", {}, {}},
        ReplyCase{"Acknowledged",
                  Built(nfc::kDataExchange),
                  "[00]\r\n",
                  "acknowledged",
                  {},
                  {"the target's host accepted the packet"}},
        ReplyCase{"Refused",
                  Built(nfc::kDataExchange),
                  "[]\r\n",
                  "refused",
                  {},
                  {"the target's host refused the packet, or no target is activated"}},
        ReplyCase{"Deselected",
                  Built(nfc::kDeselect),
                  "[00]\r\n",
                  "done",
                  {},
                  {"the target is asleep until WUP_REQ or RLS_REQ"}},
        ReplyCase{"Released",
                  Built(nfc::kRelease),
                  "[00]\r\n",
                  "done",
                  {},
                  {"the target is released: it can be found again"}},
        // The acknowledgement of a packet, read a character at a time.
        ReplyCase{"AcknowledgementBegins",
                  Built(nfc::kDataExchange),
                  "\r\n[0",
                  "acknowledgement begins",
                  {{"piece", "[0"}},
                  {"the next reply goes on with it"}},
        ReplyCase{"AcknowledgementContinues",
                  Built(nfc::kDeselect),
                  "0",
                  "acknowledgement continues",
                  {{"piece", "0"}},
                  {"an earlier reply began it"}},
        ReplyCase{"AcknowledgementEnds",
                  Built(nfc::kRelease),
                  "]",
                  "acknowledgement ends",
                  {{"piece", "]"}},
                  {"an earlier reply began it"}},
        ReplyCase{"LineEnd",
                  Built(nfc::kAttribute),
                  "\r\n",
                  "line end",
                  {},
                  {"the end of an answer before it"}},
        // What the target's board outputs unasked, after whatever went out last.
        ReplyCase{"LinkUp",
                  "D40DD40C" + std::string(kCid),
                  "[s1]\r\n",
                  "link up",
                  {{"link status", "s1 (activated)"}},
                  {}},
        ReplyCase{"LinkDown",
                  std::string(nfc::kAcceptPayload),
                  "[s0]\r\n",
                  "link down",
                  {{"link status", "s0 (ended)"}},
                  {}},
        ReplyCase{"ReceivedHeader",
                  std::string(nfc::kAcceptPayload),
                  "[" + kHeaderItem + "]\r\n",
                  "received packet",
                  kHeaderFields,
                  {}},
        ReplyCase{"ReceivedHeaderInPieces",
                  "1000210121",
                  "[" + kHeaderItem.substr(0, 5) + "\r\n" + kHeaderItem.substr(5) + "]\r\n",
                  "received packet",
                  kHeaderFields,
                  {}},
        ReplyCase{"ReceivedMessageAfterAnotherRequest",
                  Built(nfc::kDataExchange),
                  "[01000A68656C6C6F]",
                  "received packet",
                  {{"packet number", "01"},
                   {"length field", "000A (10 digits)"},
                   {"data", "68656C6C6F (\"hello\")"},
                   {"packet", "message"}},
                  {}},
        ReplyCase{"ReceivedLastFilePacketWithMore",
                  std::string(nfc::kRefusePayload),
                  "[004004656E64FF]",
                  "received packet",
                  {{"packet number", "00"},
                   {"length field", "4004 (4 digits; file)"},
                   {"data", "656E (2 bytes)"},
                   {"packet", "file data (last packet)"},
                   {"beyond the length", "64FF"}},
                  {}},
        ReplyCase{"LinkUpAndPacket",
                  "D40DD40C" + std::string(kCid),
                  "[s1][" + kHeaderItem + "]",
                  "link up, received packet",
                  {{"link status", "s1 (activated)"},
                   {"packet number", "00"},
                   {"length field", "C020 (32 digits; file, more to come)"},
                   {"data", kHeaderDigits + " (\"<<FILE>>a.bin;93\")"},
                   {"packet", "file header"},
                   {"file name", "a.bin"},
                   {"file size", "93 bytes"}},
                  {}},
        ReplyCase{"PacketBegins",
                  std::string(nfc::kAcceptPayload),
                  "[00C02",
                  "packet begins",
                  {{"piece", "[00C02"}, {"packet number", "00"}},
                  {"the next reply goes on with it"}},
        ReplyCase{"PacketBeginsWithItsLength",
                  std::string(nfc::kAcceptPayload),
                  "[00C0203C3C",
                  "packet begins",
                  {{"piece", "[00C0203C3C"},
                   {"packet number", "00"},
                   {"length field", "C020 (32 digits; file, more to come)"}},
                  {"the next reply goes on with it"}},
        ReplyCase{"PacketContinues",
                  std::string(nfc::kAcceptPayload),
                  "468656C6C6F20",
                  "packet continues",
                  {{"piece", "468656C6C6F20"}},
                  {"an earlier reply began it"}},
        ReplyCase{"PacketEnds",
                  "D40DD40C" + std::string(kCid),
                  "674656E74]\r\n",
                  "packet ends",
                  {{"piece", "674656E74]"}},
                  {"an earlier reply began it"}}),
    [](const auto& info) { return info.param.label; });

TEST(NfcReplyTest, WhatNoAnswerLooksLikeIsUnknown) {
  // None of these is an answer to a data exchange: an item that is not hex, text with no bracket,
  // an acknowledgement followed by an empty item, and an odd number of digits.
  for (const std::string reply : {"[zz]", "hello", "[00][]", "[0A1]"}) {
    const Explanation explained =
        NfcDecoder().explainReply(SentText{Built(nfc::kDataExchange), true}, reply);
    // Each must be marked unknown and carry kUnknownName rather than a guessed name.
    EXPECT_FALSE(explained.known) << reply;
    EXPECT_EQ(explained.name, kUnknownName);
  }
}

}  // namespace
}  // namespace corvex::decode
