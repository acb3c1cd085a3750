// The FeliCa search of the Find tags page: one time slot, Polling, the IDms listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "protocol_fixture.h"
#include "protocols/felica/requests.h"
#include "protocols/felica/search.h"

namespace corvex {
namespace {

using namespace felica;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A card's answer to Polling: length and code, IDm, PMm.
constexpr const char* kIdm = "A1A2A3A4A5A6A7A8";
const std::string kAnswer = std::string("[1201") + kIdm + "B1B2B3B4B5B6B7B8]";

using FelicaFindTagsTest = testing::ProtocolFixture;

TEST_F(FelicaFindTagsTest, PollsOneSlotAndListsTheIdms) {
  ParamsFeliCa().numberOfSlots = "0F";
  ParamsFeliCa().speed = "424 kb/s";
  board.Answer("44", kAnswer + "[12]");
  std::vector<std::string> idms = {"left over"};
  EXPECT_EQ(FindFeliCaTags(idms, 32), 0);
  EXPECT_THAT(idms, ElementsAre(kIdm));
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "100021011B", "F000", "F1FF", "4400"));
  // The slot count stays as Find tags left it.
  EXPECT_EQ(ParamsFeliCa().numberOfSlots, "00");
  EXPECT_THAT(FeliCaCardTable(), IsEmpty());
}

TEST_F(FelicaFindTagsTest, FailsWithAnEmptyListWhenNothingCanBeSent) {
  SetChipEnabledFlag(0);
  std::vector<std::string> idms = {"left over"};
  EXPECT_EQ(FindFeliCaTags(idms, 32), 1);
  EXPECT_THAT(idms, IsEmpty());
}

}  // namespace
}  // namespace corvex
