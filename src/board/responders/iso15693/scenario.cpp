/*
 * Turns one scenario JSON object of type "15693" into an Iso15693Tag and appends it to the field's
 * ISO 15693 list. The keys are checked first, then each value in turn. The first failure writes
 * its message into `error` and returns false, and the tag is not added. ParseBlocks fills the
 * block bytes and lock flags, which are then flipped into memory order.
 */
#include "responders/iso15693/scenario.h"

#include <algorithm>

#include "tag_field.h"

namespace corvex::board {
namespace {

using namespace scenario_json;

constexpr std::size_t kUidBytes = 8;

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
  // The eight UID bytes are folded most significant first, so "E007000012345678" becomes
  // 0xE007000012345678 and Manufacturer() reads 07.
  for (std::uint8_t byte : *uid) tag.uid = tag.uid << 8 | byte;
  // The UID is checked against the tags already parsed into the field before anything else of this
  // tag is read.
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
  if (!ParseBlocks(object, where, tag.blockSize, tag.blocks, tag.locked, error)) return false;
  // Written as shown, most significant byte first; kept in memory order.
  for (Bytes& block : tag.blocks) std::ranges::reverse(block);
  if (object.contains("rssi")) {
    const auto rssi = HexByte(object["rssi"], Member(where, "rssi"), error);
    if (!rssi) return false;
    tag.rssi = *rssi;
  }
  // Reached only after every check has passed.
  field.iso15693.push_back(std::move(tag));
  return true;
}

}  // namespace corvex::board
