// ISO 15693 replies: what the board's answers to Inventory, the block reads and Get System Info
// say, and the UIDs of the page's last inventory. The decoders are pure; the page shows what they
// return. The UID search of Find tags is in search.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// Inventory answers: one bracket group per time slot, at most this many slots, and no more
// UIDs than this are kept.
inline constexpr int kInventorySlots15693 = 128;
inline constexpr std::size_t kMaxUids15693 = 32;

struct InventoryRow15693 {
  std::string slot;  // "0" to "15", then "0A" to "15E", then plain numbers again
  std::string uid;   // display order; empty for a collision
  std::string m;     // second number of the RSSI text form
  std::string a;     // third number

  friend bool operator==(const InventoryRow15693&, const InventoryRow15693&) = default;
};

struct Inventory15693 {
  std::vector<std::string> uids;  // display order, in the order found
  // Only slots that answered with a signal strength, and collisions with one that is not 0.
  std::vector<InventoryRow15693> rows;
};

// The label of time slot `slot` in the inventory list.
std::string InventorySlotLabel15693(int slot);

Inventory15693 DecodeInventory15693(std::string_view reply);

// Splits `data` into `blockCount` equal blocks (a remainder is dropped) and reverses the bytes
// inside each one.
std::string ReverseBlockBytes(std::string_view data, int blockCount);

// A tag's answer whose response flags carry the error flag holds an ISO 15693 error code where
// its data would stand: the code (two digits) and its meaning.
inline constexpr const char* kTagErrorMessage = "Tag error %s: %s";
inline constexpr std::string_view kTagErrorWithoutCodeMessage = "Tag error without an error code";

// The meaning of an ISO 15693 error code, such as "block not available" for 0x10.
std::string_view TagErrorMeaning15693(unsigned code);

// kTagErrorMessage filled in when the reply's first bracketed answer is an error answer (or
// kTagErrorWithoutCodeMessage when its code is missing); nothing for any other reply.
std::optional<std::string> DecodeTagError15693(std::string_view reply);

// The block data of a Read Single Block answer in display order; nothing when the reply has no
// bracketed value or is an error answer.
std::optional<std::string> DecodeReadSingleBlock15693(std::string_view reply);

// As DecodeReadSingleBlock15693, each of the `blockCount` blocks reversed on its own.
std::optional<std::string> DecodeReadMultipleBlocks15693(std::string_view reply, int blockCount);

struct SystemInfo15693 {
  std::string uid;  // display order
  // Two lower-case digits each.
  std::string dsfid;
  std::string afi;
  std::string numberOfBlocks;  // minus one
  std::string blockSize;       // minus one

  friend bool operator==(const SystemInfo15693&, const SystemInfo15693&) = default;
};

inline constexpr const char* kInvalidUidInReplyMessage = "Invalid UID number in reply %s !- %s";

// Nothing when the reply holds no complete system information.
std::optional<SystemInfo15693> DecodeSystemInfo15693(std::string_view reply);

// An addressed request must be answered by the tag it named: returns 1 after showing
// kInvalidUidInReplyMessage when `addressed` and the UIDs differ, else 0.
int CheckSystemInfoUid15693(const SystemInfo15693& info, int addressed,
                            std::string_view requestedUid);

// The UIDs of the page's last inventory, in display order.
const std::vector<std::string>& UidTable15693();
void SetUidTable15693(std::vector<std::string> uids);

// The 16-digit UIDs of an inventory answer in display order, at most `maximum` of them.
std::vector<std::string> ScanReplyUids15693(std::string_view reply, std::size_t maximum);

}  // namespace corvex
