/*
 * Builds one Brisa tag from a scenario object and appends it to the field. The keys are checked
 * first, then the SID, version, block size and blocks. The tag is pushed only after every check
 * has passed, so a failing object leaves the field unchanged.
 */
#include "responders/brisa/scenario.h"

#include <algorithm>

#include "tag_field.h"

namespace corvex::board {
namespace {

using namespace scenario_json;

constexpr std::size_t kMaxVersionBytes = 8;
const Bytes kDefaultVersion = {0x01};

}  // namespace

bool ParseBrisaTag(const Json& object, std::string_view where, TagField& field,
                   std::string& error) {
  if (!CheckKeys(object, where,
                 {{"type", true},
                  {"sid", true},
                  {"version", false},
                  {"block_size", true},
                  {"blocks", true},
                  {"locked", false}},
                 error)) {
    return false;
  }
  BrisaTag tag;
  const std::string sidWhere = Member(where, "sid");
  auto sid = HexValue(object["sid"], sidWhere, BrisaTag::kSidBytes, error);
  if (!sid) return false;
  // A SID already held by an earlier tag in this field is refused.
  if (!CheckNew(field.brisa, *sid, &BrisaTag::sid, sidWhere, "SID", error)) return false;
  tag.sid = std::move(*sid);
  // Without "version", Get Version answers with the single byte of kDefaultVersion.
  tag.version = kDefaultVersion;
  if (object.contains("version")) {
    auto version =
        HexValue(object["version"], Member(where, "version"), 1, kMaxVersionBytes, error);
    if (!version) return false;
    tag.version = std::move(*version);
  }
  const auto blockSize =
      WholeNumber(object["block_size"], Member(where, "block_size"), 1, kMaxBlockSize, error);
  if (!blockSize) return false;
  tag.blockSize = static_cast<std::size_t>(*blockSize);
  if (!ParseBlocks(object, where, tag.blockSize, tag.blocks, tag.locked, error)) return false;
  field.brisa.push_back(std::move(tag));
  return true;
}

}  // namespace corvex::board
