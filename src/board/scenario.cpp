/*
 * Reads a scenario JSON text into a Scenario: firmware version, register presets, tags in the
 * field and a digital circuit, all four keys optional. Parse builds a fresh Scenario and assigns
 * it to *this only when every part succeeded, so a failed parse leaves the previous scenario in
 * place. Each tag is sent by its "type" through kTagTypes to its protocol's parser, which appends
 * to the shared TagField. Load reads a file and prefixes any error with its path. Each returns 0
 * on success and 1 on failure.
 */
#include "scenario.h"

#include <algorithm>
#include <array>

#include "chip_registers.h"
#include "default_scenario.h"
#include "hex_text.h"
#include "responders/brisa/scenario.h"
#include "responders/digitest/scenario.h"
#include "responders/epc/scenario.h"
#include "responders/felica/scenario.h"
#include "responders/iso14443a/scenario.h"
#include "responders/iso14443b/scenario.h"
#include "responders/iso15693/scenario.h"
#include "scenario_json.h"
#include "text_file.h"

namespace corvex::board {
namespace {

using namespace scenario_json;

bool ParseVersion(const Json& value, std::string& version, std::string& error) {
  const auto* text = value.get_ptr<const std::string*>();
  // A number or an empty text is refused; only a non-empty JSON string is kept.
  if (text == nullptr || text->empty()) return Fail(error, "version", "expected a non-empty text");
  version = *text;
  return true;
}

bool ParseRegisters(const Json& value, std::vector<std::pair<std::uint8_t, std::uint8_t>>& presets,
                    std::string& error) {
  constexpr std::string_view kWhere = "registers";
  if (!value.is_object()) return Fail(error, kWhere, "expected an object");
  for (const auto& item : value.items()) {
    // Each key must give exactly one byte below the register count. "1A" is accepted, while "0100"
    // gives two bytes and is refused.
    const auto address = ParseHexBytes(item.key());
    if (!address || address->size() != 1 || address->front() >= ChipRegisters::kCount) {
      return Fail(error, kWhere,
                  Quoted(item.key()) + " is not a register address (two hex digits, 00 to 1F)");
    }
    const auto preset = HexByte(item.value(), Member(kWhere, item.key()), error);
    if (!preset) return false;
    // Presets are kept in the order the JSON object lists its members.
    presets.emplace_back(address->front(), *preset);
  }
  return true;
}

struct TagType {
  std::string_view type;
  TagParser parse;
};

// Each protocol's tags add their type here; the parsers live beside their responders.
constexpr auto kTagTypes = std::to_array<TagType>({
    {"15693", &ParseIso15693Tag},
    {"14443A", &ParseIso14443ACard},
    {"14443B", &ParseIso14443BCard},
    {"felica", &ParseFeliCaCard},
    {"brisa", &ParseBrisaTag},
    {"epc", &ParseEpcTag},
});

bool ParseTags(const Json& value, TagField& field, std::string& error) {
  constexpr std::string_view kWhere = "tags";
  if (!value.is_array()) return Fail(error, kWhere, "expected a list of tags");
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string where = Element(kWhere, i);
    const Json& tag = value[i];
    if (!tag.is_object()) return Fail(error, where, "expected an object");
    if (!tag.contains("type")) return Fail(error, where, "missing \"type\"");
    const auto* type = tag["type"].get_ptr<const std::string*>();
    // A "type" that is not a string, such as 5, also counts as unknown and is reported with its
    // JSON text.
    const TagType* known =
        type == nullptr ? std::end(kTagTypes) : std::ranges::find(kTagTypes, *type, &TagType::type);
    if (known == std::end(kTagTypes)) {
      return Fail(error, Member(where, "type"), "unknown tag type " + tag["type"].dump());
    }
    // Tags are parsed in list order and the first failure stops the loop. Tags added before it
    // belong only to the discarded scenario being built.
    if (!known->parse(tag, where, field, error)) return false;
  }
  return true;
}

}  // namespace

Scenario Scenario::Default() {
  Scenario scenario;
  std::string error;
  // The built-in text is one of the examples the tests load; it does not fail.
  scenario.Parse(DefaultScenarioText(), error);
  return scenario;
}

int Scenario::Load(const std::filesystem::path& file, std::string& error) {
  const auto text = ReadTextFile(file, "scenario", error);
  if (!text) return 1;
  std::string reason;
  // Parse's message goes into its own string so the file path can be put in front of it.
  if (Parse(*text, reason) != 0) {
    error = file.string() + ": " + reason;
    return 1;
  }
  return 0;
}

int Scenario::Parse(std::string_view text, std::string& error) {
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::exception& failure) {  // a syntax error, or a number too large for a double
    error = "not valid JSON: " + std::string(JsonMessage(failure.what()));
    return 1;
  }
  if (!document.is_object()) {
    error = "expected one JSON object";
    return 1;
  }
  if (!CheckKeys(document, "",
                 {{"version", false}, {"registers", false}, {"tags", false}, {"digitest", false}},
                 error)) {
    return 1;
  }
  Scenario parsed;
  // The sections short-circuit, so the first failing one leaves its message in `error` and the
  // later ones are never parsed.
  if ((document.contains("version") &&
       !ParseVersion(document["version"], parsed.firmwareVersion_, error)) ||
      (document.contains("registers") &&
       !ParseRegisters(document["registers"], parsed.registerPresets_, error)) ||
      (document.contains("tags") && !ParseTags(document["tags"], parsed.field_, error)) ||
      (document.contains("digitest") &&
       !ParseDigitalCircuit(document["digitest"], parsed.circuit_, error))) {
    return 1;
  }
  *this = std::move(parsed);
  return 0;
}

}  // namespace corvex::board
