// The scenario tag type "felica": one FeliCa card.
//
//   {"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"}
//
// "idm" and "pmm" hold 8 bytes each, in the order the card sends them.
#pragma once

#include "scenario_json.h"

namespace corvex::board {

bool ParseFeliCaCard(const scenario_json::Json& object, std::string_view where, TagField& field,
                     std::string& error);

}  // namespace corvex::board
