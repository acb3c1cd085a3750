// The checks with which scenario files are read, shared by the parser of the file and the
// parsers of each tag type (beside their responders). Every check reports its fault in `error` as
// "PLACE: WHAT" (`where` is the place in the file, such as "tags[2].uid", empty for the whole file)
// and returns false or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::board {

struct TagField;

namespace scenario_json {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Reads one tag object of its type (the "type" key included) into the field; false with the
// reason in `error`. `where` is the tag's place, such as "tags[2]".
using TagParser = bool (*)(const Json& object, std::string_view where, TagField& field,
                           std::string& error);

inline constexpr std::size_t kMaxBlocks = 256;
// The largest "block_size" of the tag types whose memory is a list of blocks.
inline constexpr int kMaxBlockSize = 32;

bool Fail(std::string& error, std::string_view where, std::string_view what);

// The place of `key` in the object at `where`, and of element `index` in the list at `where`.
std::string Member(std::string_view where, std::string_view key);
std::string Element(std::string_view where, std::size_t index);

std::string Quoted(std::string_view text);

// nlohmann's message without its "[json.exception...] " prefix.
std::string_view JsonMessage(std::string_view what);

struct Key {
  std::string_view name;
  bool required;
};

// An object with the keys given and no others, the required ones present.
bool CheckKeys(const Json& object, std::string_view where, std::initializer_list<Key> keys,
               std::string& error);

// A text of exactly two hex digits per byte, `bytes` bytes.
std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t bytes,
                              std::string& error);

// A text of two hex digits per byte, `minBytes` to `maxBytes` bytes.
std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t minBytes,
                              std::size_t maxBytes, std::string& error);

// A text of two hex digits per byte, as long as one of `lengths` (in bytes) says.
std::optional<Bytes> HexValueOf(const Json& value, std::string_view where,
                                std::initializer_list<std::size_t> lengths, std::string& error);

std::optional<std::uint8_t> HexByte(const Json& value, std::string_view where, std::string& error);

std::optional<int> WholeNumber(const Json& value, std::string_view where, int min, int max,
                               std::string& error);

// A tag's memory: the key "blocks" of `object`, a list of 1 to kMaxBlocks texts of `blockSize`
// bytes each (kept as written), and the optional key "locked", a list of block numbers (one flag
// per block).
bool ParseBlocks(const Json& object, std::string_view where, std::size_t blockSize,
                 std::vector<Bytes>& blocks, std::vector<bool>& locked, std::string& error);

// An identity (`what`: "UID", "PUPI") that no earlier tag of the type has: false with the fault
// at `where` otherwise.
template <class Tags, class Identity, class Projection>
bool CheckNew(const Tags& tags, const Identity& identity, Projection projection,
              std::string_view where, std::string_view what, std::string& error) {
  for (const auto& tag : tags) {
    if (std::invoke(projection, tag) == identity) {
      return Fail(error, where, "the " + std::string(what) + " of an earlier tag too");
    }
  }
  return true;
}

}  // namespace scenario_json
}  // namespace corvex::board
