// NFC requests: the payload of every request, the checks that stop them, the packet numbers of
// data exchanges, the chip's set-up, the acknowledgements, the targets a reply names, and the
// identifiers GenerateCid makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"
#include "recording_shell.h"
#include "temp_dir.h"

namespace corvex {
namespace {

using namespace nfc;
using iso14443a::UidEntry;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One request build. A payload of nullopt means the request was refused, and messages lists the
// boxes that were shown.
struct PayloadCase {
  std::string name;
  int index;
  NfcParameterBlock params;
  int packetNumber;
  std::optional<std::string> payload;
  std::vector<std::string> messages;
};

// Concatenates text count times. For example, ("7A", 249) gives 498 hex digits.
std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

// Returns a default parameter block with one change applied, so each case differs from the
// defaults only in what its lambda sets.
NfcParameterBlock With(void (*change)(NfcParameterBlock&)) {
  NfcParameterBlock params;
  change(params);
  return params;
}

class PayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  // Resets the core after each case so that parameters and state do not carry over into the next
  // case.
  ~PayloadTest() override { ResetCore(); }

  testing::TempDir dir;  // the log goes there
  // Records the message boxes, which each case compares against its expected messages.
  testing::RecordingShell shell;
};

TEST_P(PayloadTest, IsTheRequestWithItsLength) {
  const PayloadCase& c = GetParam();
  // The only known target has the display form "04A1B2C3" and the raw form "04A1B2C3D4". Select
  // looks up the display form and sends the raw one, so "04A1B2C3" gives A204A1B2C3D4, while
  // "04A1B2C3D4" matches no display form and is refused.
  const std::vector<UidEntry> uids = {{"04A1B2C3", "04A1B2C3D4"}};
  // Only the data exchange cases use the packet number; it appears as the byte after D416.
  EXPECT_EQ(BuildNfcPayload(c.index, c.params, uids, c.packetNumber), c.payload);
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.messages));
}

// Refused select, attribute and release requests show their reason and then "Send aborted", while
// a refused data exchange shows only its reason. The longest data, 249 characters, gives D4 FF D4
// 16, packet 01, 01F2 and 249 bytes of 7A, 256 bytes in all with LEN 0xFF (255). At 250 characters
// the request is refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, PayloadTest,
    ::testing::Values(
        PayloadCase{"sdd", kSdd, {}, 0, "A001", {}},
        PayloadCase{
            "select", kSelect, With([](auto& p) { p.uid = "04A1B2C3"; }), 0, "A204A1B2C3D4", {}},
        PayloadCase{"select_unknown_uid",
                    kSelect,
                    With([](auto& p) { p.uid = "04A1B2C3D4"; }),
                    0,
                    std::nullopt,
                    {"Invalid UID", "Send aborted"}},
        PayloadCase{
            "polling", kPolling, With([](auto& p) { p.numberOfSlots = "0F"; }), 0, "440F", {}},
        // 18 bytes: LEN 0x11. Both bit rate texts other than "normal".
        PayloadCase{"attribute", kAttribute, {}, 0, "D411D4000123456789ABCDEF012301080804", {}},
        PayloadCase{"attribute_normal_rates",
                    kAttribute,
                    With([](auto& p) {
                      // With both bit rates set to "normal", the attribute differs from the
                      // default only where ...080804 becomes ...000004.
                      p.sendBitRate = "normal";
                      p.receiveBitRate = "normal";
                    }),
                    0,
                    "D411D4000123456789ABCDEF012301000004",
                    {}},
        PayloadCase{"attribute_short_cid",
                    kAttribute,
                    With([](auto& p) { p.cid = "0123"; }),
                    0,
                    std::nullopt,
                    {"Short CID", "Send aborted"}},
        PayloadCase{"wake_up", kWakeUp, {}, 0, "D40ED4020123456789ABCDEF012301", {}},
        PayloadCase{"parameter_selection", kParameterSelection, {}, 0, "D404D40401", {}},
        PayloadCase{"deselect", kDeselect, {}, 0, "D404D40801", {}},
        PayloadCase{"release", kRelease, With([](auto& p) { p.did = "7F"; }), 0, "D404D40A7F", {}},
        PayloadCase{"release_bad_did",
                    kRelease,
                    With([](auto& p) { p.did = "G1"; }),
                    0,
                    std::nullopt,
                    {"Invalid characters in DID", "Send aborted"}},
        PayloadCase{"data_exchange",
                    kDataExchange,
                    With([](auto& p) { p.data = "AB"; }),
                    2,
                    "D408D4160200044142",
                    {}},
        PayloadCase{"data_exchange_empty", kDataExchange, {}, 0, std::nullopt, {"Short NFC data"}},
        // LEN FF: the longest text one request carries.
        PayloadCase{"data_exchange_longest",
                    kDataExchange,
                    With([](auto& p) { p.data = std::string(249, 'z'); }),
                    1,
                    "D4FFD416"
                    "01"
                    "01F2" +
                        Repeat("7A", 249),
                    {}},
        PayloadCase{"data_exchange_too_long",
                    kDataExchange,
                    With([](auto& p) { p.data = std::string(250, 'z'); }),
                    0,
                    std::nullopt,
                    {"Long NFC data (at most 249 characters)"}}),
    [](const auto& info) { return info.param.name; });

// Sets up NFC and acknowledges every "D4" request with [00] unless a test scripts a different
// answer.
class NfcExchangeTest : public testing::ProtocolFixture {
 protected:
  NfcExchangeTest() {
    SetNfcProtocol();
    board.Answer("D4", "[00]");
  }

  // The payloads after the set-up.
  std::vector<std::string> Requests() const {
    const auto payloads = board.Payloads();
    // Skips the three set-up payloads.
    return {payloads.begin() + 3, payloads.end()};
  }
};

// The packet byte after D416 runs 00, 01, 02, 03 and then wraps to 00, so after five exchanges the
// counter holds 5 mod 4 = 1. The reply keeps the last acknowledgement.
TEST_F(NfcExchangeTest, DataExchangesNumberTheirPacketsModuloFour) {
  NfcParams().data = "AB";
  std::string reply;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(NfcExchange(kDataExchange, reply), 0);
  EXPECT_EQ(reply, "[00]");
  EXPECT_THAT(Requests(),
              ElementsAre("D408D4160000044142", "D408D4160100044142", "D408D4160200044142",
                          "D408D4160300044142", "D408D4160000044142"));
  EXPECT_EQ(NfcPacketCounter(), 1);
}

// With no data the exchange is refused before anything is sent, so the packet counter stays at 0
// and the refusal uses up no number.
TEST_F(NfcExchangeTest, ARefusedDataExchangeKeepsItsPacketNumber) {
  std::string reply;
  EXPECT_EQ(NfcExchange(kDataExchange, reply), 1);
  EXPECT_EQ(NfcPacketCounter(), 0);
  EXPECT_THAT(Requests(), IsEmpty());
}

// [01] is not an acknowledgement: the attribute returns 1 but still hands the reply back. Deselect
// and release return 0 on the same answer.
TEST_F(NfcExchangeTest, OnlyDeselectAndReleaseAreDoneWithoutAcknowledgement) {
  board.Answer("D4", "[01]");
  std::string reply;
  EXPECT_EQ(NfcExchange(kAttribute, reply), 1);
  EXPECT_EQ(reply, "[01]");
  EXPECT_EQ(NfcExchange(kDeselect, reply), 0);
  EXPECT_EQ(NfcExchange(kRelease, reply), 0);
  EXPECT_THAT(Requests(),
              ElementsAre("D411D4000123456789ABCDEF012301080804", "D404D40801", "D404D40A01"));
}

// Only the last bracket pair counts, so "xx[7[00]yy" yields "[00]" and the unclosed "[7" is
// ignored.
TEST_F(NfcExchangeTest, AnAcknowledgementIsTakenFromItsLastBracket) {
  board.Answer("D4", "xx[7[00]yy");
  std::string reply;
  EXPECT_EQ(NfcExchange(kParameterSelection, reply), 0);
  EXPECT_EQ(reply, "[00]");
}

// With the changed flag set, the request is not sent, the exchange returns 1, and the file log
// records the prompt.
TEST_F(NfcExchangeTest, TheGateHoldsRequestsBackUntilSetProtocol) {
  SetProtocolChangedFlag(1);
  std::string reply = "[00]";
  EXPECT_EQ(NfcExchange(kDeselect, reply), 1);
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_THAT(FileLog(), ::testing::Contains("Please, set Protocol"));
}

// The five-byte entry is kept with its first four bytes as the display form and all five as the
// raw form. The eight-byte entry is dropped with "Invalid UID length", the empty bracket adds
// nothing and shows no box, and the parse still returns 0.
TEST_F(NfcExchangeTest, SddFillsTheTableAndSelectTakesTheRawForm) {
  board.Answer("A001", "[04A1B2C3D4][0011223344556677][]");
  std::string reply;
  ASSERT_EQ(NfcExchange(kSdd, reply), 0);
  ASSERT_EQ(ParseNfcUidReply(kSdd, reply), 0);
  EXPECT_THAT(NfcUidTable(), ElementsAre(UidEntry{"04A1B2C3", "04A1B2C3D4"}));
  EXPECT_THAT(shell.BoxTexts(), ElementsAre("Invalid UID length"));

  NfcParams().uid = NfcUidTable()[0].display;
  board.Answer("A2", "[20]");
  ASSERT_EQ(NfcExchange(kSelect, reply), 0);
  EXPECT_EQ(ParseNfcUidReply(kSelect, reply), 0);
  // The selection answer is stored without its brackets.
  EXPECT_EQ(NfcSelectionAnswer(), "20");
  EXPECT_EQ(Requests().back(), "A204A1B2C3D4");
}

// One role: target, passive and speed, followed by the three payloads the set-up must send.
struct SetUpCase {
  int target;
  int passive;
  int speed;
  std::vector<std::string> payloads;
};

class SetUpTest : public testing::ProtocolFixture,
                  public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(SetUpTest, WritesTheModeThenStartsTheRole) {
  const SetUpCase& c = GetParam();
  NfcParams().target = c.target;
  NfcParams().passive = c.passive;
  NfcParams().speed = c.speed;
  // The flag is set before the set-up to show that SetNfcProtocol clears it and marks the protocol
  // active.
  SetProtocolChangedFlag(1);
  EXPECT_EQ(SetNfcProtocol(), 0);
  EXPECT_THAT(board.Payloads(), ElementsAreArray(c.payloads));
  EXPECT_EQ(NfcProtocolState(), 1);
  EXPECT_EQ(ProtocolChangedFlag(), 0);
  EXPECT_EQ(NfcProtocolActiveFlag(), 1);
}

// Every role sends "00F" first. The second payload varies with the mode, and the two target rows
// send the same third payload, which carries the default CID also seen in the attribute, whatever
// their mode and speed.
INSTANTIATE_TEST_SUITE_P(
    Roles, SetUpTest,
    ::testing::Values(SetUpCase{0, 1, 0, {"00F", "1000210131", "D403D4F0"}},
                      SetUpCase{0, 0, 1, {"00F", "100021013A", "D403D4F1"}},
                      SetUpCase{1, 1, 2, {"00F", "1000210123", "D40DD40C0123456789ABCDEF0123"}},
                      SetUpCase{1, 0, 0, {"00F", "1000210129", "D40DD40C0123456789ABCDEF0123"}}));

// The eight bytes after "1201" become one entry whose display and raw forms are the same. The
// short "[12]" adds nothing, an empty answer returns 1 and empties the table, and a select answer
// without brackets or with a non-hex digit returns 1.
TEST(NfcUidReplyTest, PollingGivesTheIdmsAndNothingFoundIsAFailure) {
  const testing::TempDir dir;
  testing::RecordingShell shell;
  // There is no fixture here, so the core is reset by hand before and after the test.
  ResetCore();
  const std::string answer =
      "1201"
      "0102030405060708"
      "1112131415161718";
  EXPECT_EQ(ParseNfcUidReply(kPolling, "[" + answer + "][12]"), 0);
  EXPECT_THAT(NfcUidTable(), ElementsAre(UidEntry{"0102030405060708", "0102030405060708"}));
  EXPECT_EQ(ParseNfcUidReply(kPolling, "[]"), 1);
  EXPECT_THAT(NfcUidTable(), IsEmpty());
  EXPECT_EQ(ParseNfcUidReply(kSelect, "no answer"), 1);
  EXPECT_EQ(ParseNfcUidReply(kSelect, "[2G]"), 1);
  ResetCore();
}

// Nine CIDs made in quick succession are each 20 upper-case hex digits, and none equals the one
// made just before it.
TEST(GenerateCidTest, NoTwoInARowAreAlikeWithinOneSecond) {
  // The NFC state is reset on both sides so that the generated CIDs do not replace the default CID
  // other tests expect.
  ResetNfcState();
  std::vector<std::string> cids;
  for (int i = 0; i < 9; ++i) {
    GenerateCid();
    cids.push_back(NfcParams().cid);
  }
  for (std::size_t i = 0; i < cids.size(); ++i) {
    EXPECT_THAT(cids[i], ::testing::MatchesRegex("[0-9A-F]{20}"));
    if (i > 0) {
      EXPECT_NE(cids[i], cids[i - 1]);
    }
  }
  ResetNfcState();
}

}  // namespace
}  // namespace corvex
