// The ISO 15693 search of the Find tags page: 1 out of 4, a plain inventory, the UIDs listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "protocol_fixture.h"
#include "protocols/iso15693/replies.h"
#include "protocols/iso15693/requests.h"
#include "protocols/iso15693/search.h"

namespace corvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ScanUidsTest = testing::ProtocolFixture;

// The page's own ISO 15693 settings are set away from their defaults first, so the assertions
// below show which of them the search leaves in place.
TEST_F(ScanUidsTest, SetsUpOneOutOf4AndRunsAPlainInventory) {
  Params15693().doubleSubCarrier = 1;
  Params15693().addressedOrOneSlot = 1;
  Params15693().afi = "12";
  // The inventory reply holds two tagged UIDs separated by an empty bracket, yet only the first
  // one ends up in the caller's list.
  board.Answer("14", "[E0070000FFFFFFFF,42][][E0070000AAAAAAAA,42]");
  // Seeded with an old entry to show that the search replaces the caller's list instead of
  // appending to it.
  std::vector<std::string> uids = {"stale"};
  EXPECT_EQ(ScanUIDs15693(uids, 1), 0);
  // The UID is listed with its bytes reversed: E0 07 00 00 FF FF FF FF becomes FFFFFFFF000007E0.
  EXPECT_THAT(uids, ElementsAre("FFFFFFFF000007E0"));
  // The last payload begins with "14", the prefix answered above, so it is the request that gets
  // the scripted inventory reply.
  EXPECT_THAT(board.Payloads(), ElementsAre("100121", "1000210102", "F000", "F1FF", "14060100"));
  EXPECT_EQ(Coding15693(), 0);
  EXPECT_EQ(Params15693().afi, "12");
  // The module's own UID table stays empty; the results go only to the vector that was passed in.
  EXPECT_THAT(UidTable15693(), IsEmpty());
}

// With an empty port name the set-up cannot be sent, so the search returns 1 and still empties the
// caller's list.
TEST_F(ScanUidsTest, FailsWhenTheSetUpCannotSend) {
  detail::StorePortName("");
  std::vector<std::string> uids = {"stale"};
  EXPECT_EQ(ScanUIDs15693(uids, 32), 1);
  EXPECT_THAT(uids, IsEmpty());
}

}  // namespace
}  // namespace corvex
