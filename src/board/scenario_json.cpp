#include "scenario_json.h"

#include <algorithm>

#include "hex_text.h"

namespace corvex::board::scenario {

bool Fail(std::string& error, std::string_view where, std::string_view what) {
  error = where.empty() ? std::string(what) : std::string(where) + ": " + std::string(what);
  return false;
}

std::string Member(std::string_view where, std::string_view key) {
  return where.empty() ? std::string(key) : std::string(where) + "." + std::string(key);
}

std::string Element(std::string_view where, std::size_t index) {
  return std::string(where) + "[" + std::to_string(index) + "]";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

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

std::optional<Bytes> HexValueOf(const Json& value, std::string_view where,
                                std::initializer_list<std::size_t> lengths, std::string& error) {
  const auto* text = value.get_ptr<const std::string*>();
  std::optional<Bytes> parsed;
  if (text != nullptr && std::ranges::find(lengths, text->size() / 2) != lengths.end() &&
      text->size() % 2 == 0) {
    parsed = ParseHexBytes(*text);
  }
  if (parsed) return parsed;
  std::string digits;
  std::size_t written = 0;
  for (const std::size_t bytes : lengths) {
    ++written;
    if (written > 1) digits += written == lengths.size() ? " or " : ", ";
    digits += std::to_string(2 * bytes);
  }
  Fail(error, where, "expected a text of " + digits + " hex digits");
  return std::nullopt;
}

std::optional<Bytes> HexValue(const Json& value, std::string_view where, std::size_t bytes,
                              std::string& error) {
  return HexValueOf(value, where, {bytes}, error);
}

std::optional<Bytes> HexValueBetween(const Json& value, std::string_view where,
                                     std::size_t minBytes, std::size_t maxBytes,
                                     std::string& error) {
  const auto* text = value.get_ptr<const std::string*>();
  std::optional<Bytes> parsed;
  if (text != nullptr && text->size() >= 2 * minBytes && text->size() <= 2 * maxBytes) {
    parsed = ParseHexBytes(*text);
  }
  if (!parsed) {
    Fail(error, where,
         "expected a text of " + std::to_string(2 * minBytes) + " to " +
             std::to_string(2 * maxBytes) + " hex digits, two per byte");
  }
  return parsed;
}

std::optional<std::uint8_t> HexByte(const Json& value, std::string_view where, std::string& error) {
  const auto bytes = HexValue(value, where, 1, error);
  if (!bytes) return std::nullopt;
  return bytes->front();
}

std::optional<int> WholeNumber(const Json& value, std::string_view where, int min, int max,
                               std::string& error) {
  if (value.is_number_integer() && value.get<std::int64_t>() >= min &&
      value.get<std::int64_t>() <= max) {
    return value.get<int>();
  }
  Fail(error, where,
       "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return std::nullopt;
}

}  // namespace corvex::board::scenario
