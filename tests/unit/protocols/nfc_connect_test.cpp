// Connect and Disconnect in one step: how the target is found in each mode, the five attempts,
// the messages in their order of precedence, and what the link state shows afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/nfc/connect.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"

namespace corvex {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// This attribute payload is the last request of every successful connect. Its 36 hex digits make
// 18 bytes, and its second byte, 0x11 (17), equals the byte count minus one.
constexpr std::string_view kAttribute = "D411D4000123456789ABCDEF012301080804";
// A polling reply in a single bracket, used as the board's answer in the two polling modes.
const std::string kPollingAnswer =
    "[12010102030405060708"
    "1112131415161718]";

// One connect scenario: the mode, the board's scripted answers, and the expected result, requests
// and message boxes.
struct ConnectCase {
  std::string name;
  int passive;
  int speed;
  std::vector<std::pair<std::string, std::string>> answers;  // payload prefix, reply
  NfcConnectResult result;
  std::vector<std::string> requests;  // after the set-up
  std::vector<std::string> boxes;
};

// Lets gtest print a failing case by its name.
void PrintTo(const ConnectCase& c, std::ostream* out) { *out << c.name; }

// Concatenates the list the given number of times. For example, ({"A001", "A208A1B2C3D0"}, 5)
// gives ten entries that alternate between the two, one pair for each connect attempt.
std::vector<std::string> Repeated(const std::vector<std::string>& requests, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), requests.begin(), requests.end());
  return all;
}

class ConnectTest : public testing::ProtocolFixture,
                    public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, FindsSelectsAndActivatesAsTheModeAllows) {
  const ConnectCase& c = GetParam();
  NfcParams().passive = c.passive;
  NfcParams().speed = c.speed;
  ASSERT_EQ(SetNfcProtocol(), 0);
  for (const auto& [prefix, reply] : c.answers) board.Answer(prefix, reply);

  EXPECT_EQ(ConnectNfcTarget(), c.result);

  const auto payloads = board.Payloads();
  // Only the payloads after the three set-up requests are compared, so each case lists just what
  // the connect itself sent.
  EXPECT_THAT(std::vector<std::string>(payloads.begin() + 3, payloads.end()),
              ElementsAreArray(c.requests));
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.boxes));
  // The connected flag is 1 only for kConnected. After kNotActivated it is 0, even though the
  // attribute request went out.
  EXPECT_EQ(NfcConnectedFlag(), c.result == NfcConnectResult::kConnected ? 1 : 0);
}

// Passive mode at speed 0 runs SDD and then select, passive mode at speeds 1 and 2 polls, and
// active mode sends the attribute at once. A missing target repeats the find five times, an
// unreadable select answer repeats the SDD-select pair five times before its message, and an
// unacknowledged attribute ends with no message box.
INSTANTIATE_TEST_SUITE_P(
    Modes, ConnectTest,
    ::testing::Values(ConnectCase{"passive_106_sdd_and_select",
                                  1,
                                  0,
                                  {{"A001", "[08A1B2C3D0]"}, {"A2", "[20]"}, {"D4", "[00]"}},
                                  NfcConnectResult::kConnected,
                                  {"A001", "A208A1B2C3D0", std::string(kAttribute)},
                                  {}},
                      ConnectCase{"passive_212_polling",
                                  1,
                                  1,
                                  {{"44", kPollingAnswer}, {"D4", "[00]"}},
                                  NfcConnectResult::kConnected,
                                  {"4400", std::string(kAttribute)},
                                  {}},
                      ConnectCase{"active_attribute_at_once",
                                  0,
                                  2,
                                  {{"D4", "[00]"}},
                                  NfcConnectResult::kConnected,
                                  {std::string(kAttribute)},
                                  {}},
                      ConnectCase{"no_target_after_five_sdd",
                                  1,
                                  0,
                                  {{"A001", "[]"}},
                                  NfcConnectResult::kNoTarget,
                                  Repeated({"A001"}, 5),
                                  {"No target found"}},
                      ConnectCase{"no_target_after_five_polls",
                                  1,
                                  2,
                                  {{"44", "[]"}},
                                  NfcConnectResult::kNoTarget,
                                  Repeated({"4400"}, 5),
                                  {"No target found"}},
                      ConnectCase{"select_answer_unreadable_five_times",
                                  1,
                                  0,
                                  {{"A001", "[08A1B2C3D0]"}, {"A2", "[2X]"}},
                                  NfcConnectResult::kSelectAnswerUnusable,
                                  Repeated({"A001", "A208A1B2C3D0"}, 5),
                                  {"Set new target CID number"}},
                      ConnectCase{"attribute_not_acknowledged_is_silent",
                                  0,
                                  0,
                                  {{"D4", "[01]"}},
                                  NfcConnectResult::kNotActivated,
                                  {std::string(kAttribute)},
                                  {}}),
    [](const auto& info) { return info.param.name; });

// Sets up NFC for every test, and Requests drops the three set-up payloads.
class LinkTest : public testing::ProtocolFixture {
 protected:
  LinkTest() { SetNfcProtocol(); }

  [[nodiscard]] std::vector<std::string> Requests() const {
    const auto payloads = board.Payloads();
    return {payloads.begin() + 3, payloads.end()};
  }
};

TEST_F(LinkTest, AFindThatIsNotSentEndsTheAttemptsAtOnce) {
  SetProtocolChangedFlag(1);  // the gate holds every request back
  // When the first find cannot be sent, the connect stops after that one attempt with "SDD failed"
  // instead of retrying five times.
  EXPECT_EQ(ConnectNfcTarget(), NfcConnectResult::kFindNotSent);
  EXPECT_THAT(Requests(), IsEmpty());
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray({"SDD failed"}));
}

// Disconnect sends the deselect and then the release even though the board answers [01], and it
// clears the connected flag either way.
TEST_F(LinkTest, DisconnectDeselectsAndReleasesWhateverTheTargetAnswers) {
  SetNfcConnectedFlag(1);
  board.Answer("D4", "[01]");
  DisconnectNfcTarget();
  EXPECT_THAT(Requests(), ElementsAreArray({"D404D40801", "D404D40A01"}));
  EXPECT_EQ(NfcConnectedFlag(), 0);
}

}  // namespace
}  // namespace corvex
