/*
 * Turns one "14443A" scenario object into an Iso14443ACard appended to field.iso14443a, or returns
 * false with error describing the first fault. It checks the keys, the UID length and uniqueness,
 * then the SAK, and takes an ATS exactly when the SAK carries the ISO 14443-4 bit.
 */
#include "responders/iso14443a/scenario.h"

#include <utility>

#include "tag_field.h"

namespace corvex::board {

using namespace scenario_json;

namespace {

// Longer than any frame a reader takes before PPS.
constexpr std::size_t kMaxAtsBytes = 32;

}  // namespace

bool ParseIso14443ACard(const Json& object, std::string_view where, TagField& field,
                        std::string& error) {
  if (!CheckKeys(object, where, {{"type", true}, {"uid", true}, {"sak", true}, {"ats", false}},
                 error)) {
    return false;
  }
  Iso14443ACard card;
  const std::string uidWhere = Member(where, "uid");
  auto uid = HexValueOf(object["uid"], uidWhere, {4, 7, 10}, error);
  if (!uid) return false;
  card.uid = std::move(*uid);
  // A UID already held by an earlier card of the scenario is refused here.
  if (!CheckNew(field.iso14443a, card.uid, &Iso14443ACard::uid, uidWhere, "UID", error)) {
    return false;
  }
  const auto sak = HexByte(object["sak"], Member(where, "sak"), error);
  if (!sak) return false;
  card.sak = *sak;

  // This bit decides both ways: ATS required with it, forbidden without it.
  const bool speaksPart4 = (card.sak & Iso14443ACard::kIso14443Part4) != 0;
  const std::string atsWhere = Member(where, "ats");
  if (!object.contains("ats")) {
    if (speaksPart4) return Fail(error, atsWhere, "missing: the SAK says ISO 14443-4");
  } else {
    if (!speaksPart4) return Fail(error, atsWhere, "given, but the SAK lacks bit 20 (ISO 14443-4)");
    auto ats = HexValue(object["ats"], atsWhere, 1, kMaxAtsBytes, error);
    if (!ats) return false;
    // TL counts itself. Example: "0575778002" is 5 bytes starting with 05.
    if (ats->front() != ats->size()) {
      return Fail(error, atsWhere, "its first byte (TL) must count its bytes, itself included");
    }
    card.ats = std::move(*ats);
  }
  // The card starts halted with CID 0, as Iso14443ACard defaults them.
  field.iso14443a.push_back(std::move(card));
  return true;
}

}  // namespace corvex::board
