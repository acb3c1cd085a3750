/*
 * Turns one scenario JSON object of type "15693" into an Iso15693Tag and appends it to
 * `field.iso15693`. ParseIso15693Tag checks the keys, reads UID, DSFID, AFI and block size, then
 * hands the tag to ParseBlocks for its blocks and lock flags, then reads the optional RSSI. Each
 * step stops at the first error, with a message in `error` and false returned. Nothing reaches the
 * field until the whole object has parsed.
 */
#include "responders/iso15693_scenario.h"

#include "tag_field.h"

namespace corvex::board {
namespace {

using namespace scenario;

constexpr int kMaxBlockSize = 32;
constexpr std::size_t kMaxBlocks = 256;
constexpr std::size_t kUidBytes = 8;

// Needs tag.blockSize set, since every block is read at exactly that many bytes. It accepts 1 to
// 256 blocks. The "locked" entries must be block numbers in range; a number given twice just sets
// the same flag again, and an empty list locks nothing.
bool ParseBlocks(const Json& object, std::string_view where, Iso15693Tag& tag, std::string& error) {
  const std::string blocksWhere = Member(where, "blocks");
  const Json& blocks = object["blocks"];
  if (!blocks.is_array() || blocks.empty() || blocks.size() > kMaxBlocks) {
    return Fail(error, blocksWhere,
                "expected a list of 1 to " + std::to_string(kMaxBlocks) + " blocks");
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto block = HexValue(blocks[i], Element(blocksWhere, i), tag.blockSize, error);
    if (!block) return false;
    // Written as shown, most significant byte first; kept in memory order.
    tag.blocks.emplace_back(block->rbegin(), block->rend());
  }
  // Sized before "locked" is looked at, so there is one flag per block even when the key is
  // absent.
  tag.locked.assign(tag.blocks.size(), false);
  if (!object.contains("locked")) return true;
  const std::string lockedWhere = Member(where, "locked");
  const Json& locked = object["locked"];
  if (!locked.is_array()) return Fail(error, lockedWhere, "expected a list of block numbers");
  for (std::size_t i = 0; i < locked.size(); ++i) {
    // The range is 0 to the block count minus one; with 4 blocks, 4 is refused and 3 is accepted.
    const auto block = WholeNumber(locked[i], Element(lockedWhere, i), 0,
                                   static_cast<int>(tag.blocks.size()) - 1, error);
    if (!block) return false;
    tag.locked[static_cast<std::size_t>(*block)] = true;
  }
  return true;
}

}  // namespace

bool ParseIso15693Tag(const Json& object, std::string_view where, TagField& field,
                      std::string& error) {
  if (!CheckKeys(object, where,
                 {{"type", true},
                  {"uid", true},
                  {"dsfid", true},
                  {"afi", true},
                  {"block_size", true},
                  {"blocks", true},
                  {"locked", false},
                  {"rssi", false}},
                 error)) {
    return false;
  }
  Iso15693Tag tag;
  const std::string uidWhere = Member(where, "uid");
  const auto uid = HexValue(object["uid"], uidWhere, kUidBytes, error);
  if (!uid) return false;
  // Folded most significant byte first: "E007000012345678" gives 0xE007000012345678, whose second
  // byte 07 is the manufacturer code.
  for (std::uint8_t byte : *uid) tag.uid = tag.uid << 8 | byte;
  // The UID is compared with the tags already in the field before the rest of this tag is read.
  if (!CheckNew(field.iso15693, tag.uid, &Iso15693Tag::uid, uidWhere, "UID", error)) return false;
  const auto dsfid = HexByte(object["dsfid"], Member(where, "dsfid"), error);
  if (!dsfid) return false;
  tag.dsfid.value = *dsfid;
  const auto afi = HexByte(object["afi"], Member(where, "afi"), error);
  if (!afi) return false;
  tag.afi.value = *afi;
  const auto blockSize =
      WholeNumber(object["block_size"], Member(where, "block_size"), 1, kMaxBlockSize, error);
  if (!blockSize) return false;
  tag.blockSize = static_cast<std::size_t>(*blockSize);
  // Blocks come after block_size because ParseBlocks sizes each block by it.
  if (!ParseBlocks(object, where, tag, error)) return false;
  if (object.contains("rssi")) {
    const auto rssi = HexByte(object["rssi"], Member(where, "rssi"), error);
    if (!rssi) return false;
    tag.rssi = *rssi;
  }
  // Only a fully parsed tag is appended, so a failure leaves the field as it was.
  field.iso15693.push_back(std::move(tag));
  return true;
}

}  // namespace corvex::board
