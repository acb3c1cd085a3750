/*
 * Turns one "14443B" scenario object into an Iso14443BCard appended to field.iso14443b, or returns
 * false with error describing the first fault. The 12-byte ATQB comes either whole from "atqb" or
 * built from 50 plus "pupi", "app_data" and "protocol_info". The PUPI inside it must not repeat
 * that of an earlier card.
 */
#include "responders/iso14443b/scenario.h"

#include <algorithm>
#include <utility>

#include "tag_field.h"

namespace corvex::board {

using namespace scenario_json;

namespace {

constexpr std::uint8_t kAtqbStart = 0x50;

// The ATQB from its parts; false with the fault named otherwise.
bool AtqbFromParts(const Json& object, std::string_view where, Bytes& atqb, std::string& error) {
  struct Part {
    std::string_view key;
    std::size_t bytes;
  };
  // 1 start byte plus 4, 4 and 3 bytes of parts makes the 12 bytes of Iso14443BCard::kAtqbBytes.
  atqb = {kAtqbStart};
  for (const Part part : {Part{"pupi", 4}, Part{"app_data", 4}, Part{"protocol_info", 3}}) {
    // CheckKeys lets each part be absent because "atqb" may replace them, so a missing part is
    // caught here.
    if (!object.contains(part.key)) return Fail(error, where, "missing " + Quoted(part.key));
    const auto bytes = HexValue(object[part.key], Member(where, part.key), part.bytes, error);
    if (!bytes) return false;
    atqb.insert(atqb.end(), bytes->begin(), bytes->end());
  }
  return true;
}

}  // namespace

bool ParseIso14443BCard(const Json& object, std::string_view where, TagField& field,
                        std::string& error) {
  if (!CheckKeys(object, where,
                 {{"type", true},
                  {"atqb", false},
                  {"pupi", false},
                  {"app_data", false},
                  {"protocol_info", false}},
                 error)) {
    return false;
  }
  Bytes atqb;
  // The whole ATQB is taken as it stands: its first byte is not checked.
  if (object.contains("atqb")) {
    if (object.contains("pupi") || object.contains("app_data") ||
        object.contains("protocol_info")) {
      return Fail(error, where, "either \"atqb\" or its parts, not both");
    }
    auto whole = HexValue(object["atqb"], Member(where, "atqb"), Iso14443BCard::kAtqbBytes, error);
    if (!whole) return false;
    atqb = std::move(*whole);
  } else if (!AtqbFromParts(object, where, atqb, error)) {
    return false;
  }
  Iso14443BCard card;
  // Both paths give exactly 12 bytes, so the copy fills the card's array.
  std::ranges::copy(atqb, card.atqb.begin());
  // Turns the PUPI into a vector so CheckNew can compare it with the earlier cards' PUPIs.
  const auto pupi = [](const Iso14443BCard& tag) {
    return std::vector<std::uint8_t>(tag.Pupi().begin(), tag.Pupi().end());
  };
  // The error points at whichever key supplied the PUPI.
  const std::string pupiWhere =
      Member(where, object.contains("atqb") ? std::string_view("atqb") : std::string_view("pupi"));
  if (!CheckNew(field.iso14443b, pupi(card), pupi, pupiWhere, "PUPI", error)) return false;
  field.iso14443b.push_back(card);
  return true;
}

}  // namespace corvex::board
