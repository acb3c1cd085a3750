// What every tag type's scenario parser shares: the JSON document type, the checks of keys,
// hexadecimal texts and numbers, and how a fault names its place in the file. Each check
// reports its fault in `error` ("tags[2].uid: expected ...") and returns false or nothing.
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

namespace scenario {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Reads one tag object of its type (the "type" key included) into the field; false with the
// reason in `error`. `where` is the tag's place, such as "tags[2]".
using TagParser = bool (*)(const Json& object, std::string_view where, TagField& field,
                           std::string& error);

// Sets `error` to the fault at `where` (empty: the whole file); returns false.
bool Fail(std::string& error, std::string_view where, std::string_view what);

// The places of a member and of a list element: "tags[2]" + "uid" gives "tags[2].uid".
std::string Member(std::string_view where, std::string_view key);
std::string Element(std::string_view where, std::size_t index);

std::string Quoted(std::string_view text);

struct Key {
  std::string_view name;
  bool required;
};

// An object with no keys but these, and every required one.
bool CheckKeys(const Json& object, std::string_view where, std::initializer_list<Key> keys,
               std::string& error);

// A text of exactly two hex digits per byte, `bytes` bytes long.
std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t bytes,
                              std::string& error);

// A text of two hex digits per byte, as long as one of `lengths` (in bytes) says.
std::optional<Bytes> HexValueOf(const Json& value, std::string_view where,
                                std::initializer_list<std::size_t> lengths, std::string& error);

// A text of two hex digits per byte, from `minBytes` to `maxBytes` bytes long.
std::optional<Bytes> HexValueBetween(const Json& value, std::string_view where,
                                     std::size_t minBytes, std::size_t maxBytes,
                                     std::string& error);

std::optional<std::uint8_t> HexByte(const Json& value, std::string_view where, std::string& error);

std::optional<int> WholeNumber(const Json& value, std::string_view where, int min, int max,
                               std::string& error);

// An identity (`what`: "UID", "PUPI") that no earlier tag of the type has: false with the
// fault at `where` otherwise.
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

}  // namespace scenario
}  // namespace corvex::board
