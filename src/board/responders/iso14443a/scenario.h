// The scenario tag type "14443A": one ISO 14443A card.
//
//   {"type": "14443A", "uid": "04A1B2C3D4E5F6", "sak": "20", "ats": "0575778002"}
//
// "uid" holds 4, 7 or 10 bytes (8, 14 or 20 digits) in the order they cross the air; "sak" is
// the card's answer to Select. A card whose SAK has bit 20 (ISO 14443-4) needs its "ats", the
// answer to RATS with its length byte TL first; any other card has none.
#pragma once

#include "scenario_json.h"

namespace corvex::board {

bool ParseIso14443ACard(const scenario_json::Json& object, std::string_view where, TagField& field,
                        std::string& error);

}  // namespace corvex::board
