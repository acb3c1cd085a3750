/*
 * Reads one EPC tag from a scenario and appends it to the field only after every key has passed:
 * an EPC of 1 to 32 bytes not already in the field, a 3-byte password, and one-byte blocks with
 * their lock flags.
 */
#include "responders/epc/scenario.h"

#include <algorithm>

#include "tag_field.h"

namespace corvex::board {

using namespace scenario_json;

bool ParseEpcTag(const Json& object, std::string_view where, TagField& field, std::string& error) {
  if (!CheckKeys(
          object, where,
          {{"type", true}, {"epc", true}, {"password", true}, {"blocks", true}, {"locked", false}},
          error)) {
    return false;
  }
  EpcTag tag;
  const std::string epcWhere = Member(where, "epc");
  auto epc = HexValue(object["epc"], epcWhere, 1, EpcTag::kMaxEpcBytes, error);
  if (!epc) return false;
  if (!CheckNew(field.epc, *epc, &EpcTag::epc, epcWhere, "EPC", error)) return false;
  tag.epc = std::move(*epc);
  auto password =
      HexValue(object["password"], Member(where, "password"), EpcTag::kPasswordBytes, error);
  if (!password) return false;
  tag.password = std::move(*password);
  std::vector<Bytes> blocks;
  if (!ParseBlocks(object, where, 1, blocks, tag.locked, error)) return false;
  // Each block was read as a single byte, so its first byte is the whole block.
  for (const Bytes& block : blocks) tag.memory.push_back(block.front());
  field.epc.push_back(std::move(tag));
  return true;
}

}  // namespace corvex::board
