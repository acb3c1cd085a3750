/*
 * Reads one FeliCa card from a scenario: an 8-byte IDm not already in the field and an 8-byte PMm.
 * The card joins the field only once both are valid.
 */
#include "responders/felica/scenario.h"

#include <algorithm>

#include "tag_field.h"

namespace corvex::board {

using namespace scenario_json;

bool ParseFeliCaCard(const Json& object, std::string_view where, TagField& field,
                     std::string& error) {
  if (!CheckKeys(object, where, {{"type", true}, {"idm", true}, {"pmm", true}}, error)) {
    return false;
  }
  FeliCaCard card;
  const std::string idmWhere = Member(where, "idm");
  const auto idm = HexValue(object["idm"], idmWhere, card.idm.size(), error);
  if (!idm) return false;
  std::ranges::copy(*idm, card.idm.begin());
  // CheckNew takes the IDm as an array, the same type as the field's member it is compared
  // against, so the IDm is copied into the card first.
  if (!CheckNew(field.felica, card.idm, &FeliCaCard::idm, idmWhere, "IDm", error)) return false;
  const auto pmm = HexValue(object["pmm"], Member(where, "pmm"), card.pmm.size(), error);
  if (!pmm) return false;
  std::ranges::copy(*pmm, card.pmm.begin());
  field.felica.push_back(card);
  return true;
}

}  // namespace corvex::board
