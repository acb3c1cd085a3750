// FeliCa replies: Polling answers and the firmware's error report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_fixture.h"
#include "protocols/felica/replies.h"
#include "protocols/felica/requests.h"

namespace corvex {
namespace {

using namespace felica;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The IDm and PMm are 16 hex digits each, so kResponse, "1201" followed by both, is 36 digits.
constexpr const char* kIdm = "0102030405060708";
constexpr const char* kPmm = "1112131415161718";
const std::string kResponse = std::string("1201") + kIdm + kPmm;

// DecodePollingResponse takes digits 4 to 19 as the IDm and digits 20 to 35 as the PMm and leaves
// the third Card field empty.
TEST(PollingResponseTest, SplitsIdmAndPmm) {
  EXPECT_EQ(DecodePollingResponse(kResponse), (Card{kIdm, kPmm, ""}));
  // The length and response code are not looked at.
  EXPECT_EQ(DecodePollingResponse(std::string("FFFF") + kPmm + kIdm), (Card{kPmm, kIdm, ""}));
}

// Only 36 digits are accepted; 40, 35, 0 and 37 digits all give nullopt.
TEST(PollingResponseTest, RefusesAnyOtherLength) {
  // With the system code a card appends on request: 40 digits.
  for (const std::string& digits :
       {kResponse + "88B4", kResponse.substr(0, 35), std::string(), kResponse + "0"}) {
    EXPECT_EQ(DecodePollingResponse(digits), std::nullopt) << digits;
  }
}

// Each bracketed group is decoded on its own. The 40-digit group, "[z]" and "[]" yield no card,
// the trailing CRLF is ignored, and the second argument caps the list at one card.
TEST(PollingReplyTest, ListsTheCardsOfTheRightLength) {
  const std::string other = std::string("1201") + kPmm + kIdm;
  EXPECT_THAT(
      DecodePollingReply("[" + kResponse + "88B4][z][]" + "[" + kResponse + "][" + other + "]\r\n"),
      ElementsAre(Card{kIdm, kPmm, ""}, Card{kPmm, kIdm, ""}));
  EXPECT_THAT(DecodePollingReply("[" + kResponse + "][" + other + "]", 1),
              ElementsAre(Card{kIdm, kPmm, ""}));
  EXPECT_THAT(DecodePollingReply("[x05]"), IsEmpty());
}

struct ErrorCase {
  const char* reply;
  bool report;
  std::vector<std::string> logged;
};

// Prints only the reply, so a failing case is identified by the text that was decoded.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.reply; }

class FirmwareErrorTest : public testing::ProtocolFixture,
                          public ::testing::WithParamInterface<ErrorCase> {};

// Logging "end" after the call lets the whole file log be compared even in cases that log nothing,
// and proves nothing was logged out of order.
TEST_P(FirmwareErrorTest, IsLoggedWithItsMeaningUnlessItsCodeIs0) {
  EXPECT_EQ(ReportFeliCaFirmwareError(GetParam().reply), GetParam().report);
  LogMessage("end");
  std::vector<std::string> expected = GetParam().logged;
  expected.push_back("end");
  EXPECT_EQ(FileLog(), expected);
  EXPECT_THAT(shell.boxes, IsEmpty());
}

// A reply in the "[x..]" form returns true and logs the meaning of its hex code, read in either
// case; code 00 and an empty "x" return true but log nothing. An unlisted code such as 05 logs
// "Unknown error", and a reply without "x" or an empty reply returns false.
INSTANTIATE_TEST_SUITE_P(
    Replies, FirmwareErrorTest,
    ::testing::Values(ErrorCase{"[xA1]\r\n", true, {"*** Invalid number of services ***"}},
                      ErrorCase{"[xa1]", true, {"*** Invalid number of services ***"}},
                      ErrorCase{"[x05]", true, {"*** Unknown error ***"}},
                      ErrorCase{"[x00]", true, {}}, ErrorCase{"[x]", true, {}},
                      ErrorCase{"[1201]", false, {}}, ErrorCase{"", false, {}}));

}  // namespace
}  // namespace corvex
