// FeliCa requests: the payload of every command, the checks that stop them, and what Set
// Protocol writes for each speed and power.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/felica/requests.h"
#include "recording_shell.h"

namespace corvex {
namespace {

using namespace felica;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Fills only the Manufacturer ID and the slot count; every other field keeps its default.
FeliCaParams Params(std::string mid, std::string slots) {
  FeliCaParams params;
  params.mid = std::move(mid);
  params.numberOfSlots = std::move(slots);
  return params;
}

// payload is nullopt when the command is refused; messages lists the boxes in the order they
// appear.
struct PayloadCase {
  int index;
  FeliCaParams params;
  std::optional<std::string> payload;
  std::vector<std::string> messages;
};

void PrintTo(const PayloadCase& c, std::ostream* out) {
  *out << c.index << " " << c.params.mid << " " << c.params.numberOfSlots;
}

class FelicaPayloadTest : public ::testing::TestWithParam<PayloadCase> {
 protected:
  testing::RecordingShell shell;
};

TEST_P(FelicaPayloadTest, IsTheFirmwareCommandAndItsField) {
  const PayloadCase& c = GetParam();
  EXPECT_EQ(BuildFeliCaPayload(c.index, c.params), c.payload);
  EXPECT_THAT(shell.BoxTexts(), ElementsAreArray(c.messages));
}

// Polling is "44" followed by the slot digits as typed, case kept. Check and Update are "1800"
// followed by "06" or "08" and then the Manufacturer ID. Among the refusals, an odd slot count is
// short and odd, an empty one is both empty and short, and a 16-digit ID is too long; each refusal
// ends with "Send aborted".
INSTANTIATE_TEST_SUITE_P(
    Commands, FelicaPayloadTest,
    ::testing::Values(
        PayloadCase{kPolling, Params("", "03"), "4403", {}},
        PayloadCase{kPolling, Params("", "0f"), "440f", {}},
        // The command word of Check and Update, then the card.
        PayloadCase{kCheck, Params("01", ""), "18000601", {}},
        PayloadCase{kUpdate, Params("A5", ""), "180008A5", {}},
        PayloadCase{kPolling,
                    Params("", "3"),
                    std::nullopt,
                    {"Short Number of Slots", "Enter even number of characters in Number of Slots",
                     "Send aborted"}},
        PayloadCase{kPolling,
                    Params("", ""),
                    std::nullopt,
                    {"Empty Number of Slots", "Short Number of Slots", "Send aborted"}},
        // An IDm is no Manufacturer ID.
        PayloadCase{kCheck,
                    Params("0102030405060708", ""),
                    std::nullopt,
                    {"Long Manufacturer ID", "Send aborted"}}));

struct SetUpCase {
  const char* speed;
  int halfPower;
  const char* payload;
};

void PrintTo(const SetUpCase& c, std::ostream* out) { *out << c.speed << " " << c.halfPower; }

class FelicaSetProtocolTest : public testing::ProtocolFixture,
                              public ::testing::WithParamInterface<SetUpCase> {};

// Set Protocol writes "100121", the speed and power word, "F000" and "F1FF"; Polling then sends
// "4400" for slot count "00".
TEST_P(FelicaSetProtocolTest, WritesTheSpeedAndPowerAndOpensTheGate) {
  ParamsFeliCa().speed = GetParam().speed;
  ParamsFeliCa().halfPower = GetParam().halfPower;
  ParamsFeliCa().numberOfSlots = "00";
  EXPECT_EQ(SetProtocolFeliCa(), 0);
  std::string reply;
  EXPECT_EQ(SendFeliCaCommand(kPolling, reply), 0);
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", GetParam().payload, "F000", "F1FF", "4400"));
}

// Only the first three characters of the speed count: all else is 424 kbit/s.
INSTANTIATE_TEST_SUITE_P(Speeds, FelicaSetProtocolTest,
                         ::testing::Values(SetUpCase{"212 kb/s", 0, "100021011A"},
                                           SetUpCase{"212", 1, "100031011A"},
                                           SetUpCase{"424 kb/s", 1, "100031011B"},
                                           SetUpCase{"21", 0, "100021011B"},
                                           SetUpCase{"", 0, "100021011B"}));

using FeliCaSendTest = testing::ProtocolFixture;

// Before Set Protocol, sending returns 1, leaves reply untouched, writes "Please, set Protocol" to
// the file log and sends nothing to the board.
TEST_F(FeliCaSendTest, BeforeSetProtocolOnlyLogsAndSendsNothing) {
  ParamsFeliCa().numberOfSlots = "00";
  std::string reply = "earlier reply";
  EXPECT_EQ(SendFeliCaCommand(kPolling, reply), 1);
  EXPECT_EQ(reply, "earlier reply");
  EXPECT_THAT(FileLog(), ElementsAre("Please, set Protocol"));
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

}  // namespace
}  // namespace corvex
