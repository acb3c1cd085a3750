/*
 * Gives the shared tag search its ISO 15693 steps: set-up forces a plain inventory and sets up 1
 * out of 4, each poll sends Inventory, and ScanReplyUids15693 reads the UIDs.
 */
#include "protocols/iso15693/search.h"

#include "protocols/iso15693/replies.h"
#include "protocols/iso15693/requests.h"
#include "protocols/tag_search.h"

namespace corvex {
namespace {

// 1 out of 4, high data rate, 16 slots, no flags beyond.
int SetUpPlainInventory() {
  // Only the request flags are reset; UID, blocks, data and power keep the program's values.
  Iso15693Params& params = Params15693();
  params.doubleSubCarrier = 0;
  params.highDataRate = 1;
  params.inventory = 1;
  params.selectOrAfi = 0;
  params.addressedOrOneSlot = 0;
  params.option = 0;
  return SetProtocol15693(0);
}

int SendInventory(std::string& reply) { return Send15693Command(kInventory15693, reply); }

// Order is set-up, send, then the reply scanner.
constexpr ProtocolSearch kSearch{&SetUpPlainInventory, &SendInventory, &ScanReplyUids15693};

}  // namespace

int ScanUIDs15693(std::vector<std::string>& uids, std::size_t maximum, std::string* pollReply) {
  return RunProtocolSearch(kSearch, uids, maximum, pollReply);
}

}  // namespace corvex
