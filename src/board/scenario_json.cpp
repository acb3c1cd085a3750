/*
 * Implements the scenario-file checks. Each check reads one JSON value, and on a fault writes
 * "PLACE: WHAT" into `error` through Fail and returns false or nullopt, so a caller only passes
 * the failure up. Places are built as paths with Member and Element (such as "tags[2].uid") as
 * parsers go down into the object. The hex readers share one pattern: test the text's length
 * against the allowed byte counts before ParseHexBytes, then word the message from those same
 * counts. ParseBlocks builds on HexValue and WholeNumber to read a tag's block memory and its lock
 * flags.
 */
#include "scenario_json.h"

#include <algorithm>

#include "hex_text.h"

namespace corvex::board::scenario_json {

// Always returns false, so callers can write `return Fail(...)`; an empty `where` (the whole file)
// gives the bare message with no leading ": ".
bool Fail(std::string& error, std::string_view where, std::string_view what) {
  error = where.empty() ? std::string(what) : std::string(where) + ": " + std::string(what);
  return false;
}

// The file's top level is the empty place, so its keys appear without a leading dot: Member("",
// "tags") is "tags", while Member("tags[2]", "uid") is "tags[2].uid".
std::string Member(std::string_view where, std::string_view key) {
  return where.empty() ? std::string(key) : std::string(where) + "." + std::string(key);
}

std::string Element(std::string_view where, std::size_t index) {
  return std::string(where) + "[" + std::to_string(index) + "]";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Cuts after the first "] ", the end of the bracketed prefix; a message with no "] " is returned
// unchanged.
std::string_view JsonMessage(std::string_view what) {
  const auto end = what.find("] ");
  return end == std::string_view::npos ? what : what.substr(end + 2);
}

// Unknown keys are checked before missing ones, so an object with both faults reports the unknown
// key; `keys` is searched once per member of the object.
bool CheckKeys(const Json& object, std::string_view where, std::initializer_list<Key> keys,
               std::string& error) {
  if (!object.is_object()) return Fail(error, where, "expected an object");
  for (const auto& item : object.items()) {
    const auto known = [&](const Key& key) { return key.name == item.key(); };
    if (std::ranges::none_of(keys, known)) {
      return Fail(error, where, "unknown key " + Quoted(item.key()));
    }
  }
  for (const Key& key : keys) {
    if (key.required && !object.contains(key.name)) {
      return Fail(error, where, "missing " + Quoted(key.name));
    }
  }
  return true;
}

std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t bytes,
                              std::string& error) {
  return HexValue(value, where, bytes, bytes, error);
}

std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t minBytes,
                              std::size_t maxBytes, std::string& error) {
  // get_ptr gives nullptr for any value that is not a JSON string, such as a number or null, and
  // that falls through to the message below.
  const auto* text = value.get_ptr<const std::string*>();
  std::optional<Bytes> parsed;
  // The length is tested in characters before ParseHexBytes is called, so a text of the wrong size
  // never reaches it: for 1 to 4 bytes the text must hold 2 to 8 characters.
  if (text != nullptr && text->size() >= 2 * minBytes && text->size() <= 2 * maxBytes) {
    parsed = ParseHexBytes(*text);
  }
  if (!parsed) {
    // One count is named when the range is a single size ("2 hex digits"), the span otherwise: 1
    // to 4 bytes gives "an even number (2 to 8) of hex digits".
    const std::string digits = minBytes == maxBytes
                                   ? std::to_string(2 * minBytes)
                                   : "an even number (" + std::to_string(2 * minBytes) + " to " +
                                         std::to_string(2 * maxBytes) + ") of";
    Fail(error, where, "expected a text of " + digits + " hex digits");
  }
  return parsed;
}

std::optional<Bytes> HexValueOf(const Json& value, std::string_view where,
                                std::initializer_list<std::size_t> lengths, std::string& error) {
  const auto* text = value.get_ptr<const std::string*>();
  std::optional<Bytes> parsed;
  // An odd length is refused before halving, so 5 characters cannot pass as 2 bytes by rounding
  // down.
  if (text != nullptr && text->size() % 2 == 0 &&
      std::ranges::find(lengths, text->size() / 2) != lengths.end()) {
    parsed = ParseHexBytes(*text);
  }
  if (parsed) return parsed;
  std::string digits;
  std::size_t written = 0;
  // Joins the lengths, in digits, as English: {4, 7, 10} gives "8, 14 or 20"; a single length
  // gives just "8".
  for (const std::size_t bytes : lengths) {
    ++written;
    if (written > 1) digits += written == lengths.size() ? " or " : ", ";
    digits += std::to_string(2 * bytes);
  }
  Fail(error, where, "expected a text of " + digits + " hex digits");
  return std::nullopt;
}

std::optional<std::uint8_t> HexByte(const Json& value, std::string_view where, std::string& error) {
  const auto bytes = HexValue(value, where, 1, error);
  if (!bytes) return std::nullopt;
  return bytes->front();
}

std::optional<int> WholeNumber(const Json& value, std::string_view where, int min, int max,
                               std::string& error) {
  // Compared as 64-bit values before narrowing to int, so a number beyond int's range fails the
  // range test instead of wrapping; fractions and non-numbers fail is_number_integer.
  if (value.is_number_integer() && value.get<std::int64_t>() >= min &&
      value.get<std::int64_t>() <= max) {
    return value.get<int>();
  }
  Fail(error, where,
       "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return std::nullopt;
}

bool ParseBlocks(const Json& object, std::string_view where, std::size_t blockSize,
                 std::vector<Bytes>& blocks, std::vector<bool>& locked, std::string& error) {
  const std::string blocksWhere = Member(where, "blocks");
  const Json& list = object["blocks"];
  // An empty list and one longer than kMaxBlocks (256) are refused with the same message.
  if (!list.is_array() || list.empty() || list.size() > kMaxBlocks) {
    return Fail(error, blocksWhere,
                "expected a list of 1 to " + std::to_string(kMaxBlocks) + " blocks");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Each block must be exactly `blockSize` bytes; the first bad one stops parsing with its index
    // in the place, such as "tags[0].blocks[3]".
    auto block = HexValue(list[i], Element(blocksWhere, i), blockSize, error);
    if (!block) return false;
    blocks.push_back(std::move(*block));
  }
  // Every block starts unlocked, and the flags are sized from the blocks read, so the "locked"
  // numbers are checked against the real count.
  locked.assign(blocks.size(), false);
  if (!object.contains("locked")) return true;
  const std::string lockedWhere = Member(where, "locked");
  const Json& numbers = object["locked"];
  if (!numbers.is_array()) return Fail(error, lockedWhere, "expected a list of block numbers");
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // The number must lie from 0 to the last block's index, so with 4 blocks, 4 is refused; a
    // number listed twice sets the same flag again.
    const auto block = WholeNumber(numbers[i], Element(lockedWhere, i), 0,
                                   static_cast<int>(blocks.size()) - 1, error);
    if (!block) return false;
    locked[static_cast<std::size_t>(*block)] = true;
  }
  return true;
}

}  // namespace corvex::board::scenario_json
