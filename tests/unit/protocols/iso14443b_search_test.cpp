// The ISO 14443B search of the Find tags page: the protocol set up, Request, the PUPIs listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "protocol_fixture.h"
#include "protocols/iso14443b/requests.h"
#include "protocols/iso14443b/search.h"

namespace corvex {
namespace {

using namespace iso14443b;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// PUPI 11223344, AFI 00, CRC_B 0000, one application, bit rate 00, protocol info 81 11.
constexpr const char* kOneApplication = "501122334400000001008111";

using Iso14443bFindTagsTest = testing::ProtocolFixture;

TEST_F(Iso14443bFindTagsTest, SetsTheProtocolUpAndListsThePupisOfTheAtqbs) {
  board.Answer(
      "B0", std::string("[5011][").append(kOneApplication).append("][50AABBCCDD00000001008111]"));
  std::vector<std::string> pupis = {"left over"};
  EXPECT_EQ(Find14443BTags(pupis, 32), 0);
  EXPECT_THAT(pupis, ElementsAre("11223344", "AABBCCDD"));
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "100021010C", "F000", "F1FF", "B004"));
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_EQ(FileLog().back(), "Short reply");
  EXPECT_THAT(AtqbTable(), IsEmpty());
}

TEST_F(Iso14443bFindTagsTest, FailsWithAnEmptyListWhenNothingCanBeSent) {
  SetChipEnabledFlag(0);
  std::vector<std::string> pupis = {"left over"};
  EXPECT_EQ(Find14443BTags(pupis, 32), 1);
  EXPECT_THAT(pupis, IsEmpty());
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

}  // namespace
}  // namespace corvex
