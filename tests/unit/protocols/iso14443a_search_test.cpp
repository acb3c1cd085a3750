// The ISO 14443A search of the Find tags page: the protocol set up, Anticollision, the UIDs listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "protocol_fixture.h"
#include "protocols/iso14443a/requests.h"
#include "protocols/iso14443a/search.h"

namespace corvex {
namespace {

using namespace iso14443a;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Iso14443aFindTagsTest = testing::ProtocolFixture;

TEST_F(Iso14443aFindTagsTest, SetsTheProtocolUpAndListsWhatAnticollisionFound) {
  SetUidTable14443A({{"AABBCCDD", "AABBCCDD00"}});
  board.Answer("A001", "[1122334444][112233][04A1B29FC3D4E5F604][080102830304058A0607080900]");
  std::vector<std::string> uids = {"left over"};
  EXPECT_EQ(Find14443ATags(uids, 2), 0);
  EXPECT_THAT(uids, ElementsAre("11223344", "04A1B2C3D4E5F6"));
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000210109", "F000", "F1FF", "A001"));
  // Silently: the short group is no message.
  EXPECT_THAT(shell.boxes, IsEmpty());
  EXPECT_THAT(UidTable14443A(), ElementsAre(UidEntry{"AABBCCDD", "AABBCCDD00"}));
}

TEST_F(Iso14443aFindTagsTest, FailsWithAnEmptyListWhenNothingCanBeSent) {
  SetChipEnabledFlag(0);
  std::vector<std::string> uids = {"left over"};
  EXPECT_EQ(Find14443ATags(uids, 32), 1);
  EXPECT_THAT(uids, IsEmpty());
  EXPECT_THAT(board.Payloads(), IsEmpty());
}

}  // namespace
}  // namespace corvex
