// The scenario tag type "15693": one ISO 15693 tag.
//
//   {"type": "15693", "uid": "E007000012345678", "dsfid": "00", "afi": "00",
//    "block_size": 4, "blocks": ["11223344", ...], "locked": [0, 3], "rssi": "5B"}
//
// "uid" (16 digits) and each block are written most significant byte first, as a host shows
// them; "block_size" (1 to 32 bytes) and the block numbers in "locked" are JSON numbers;
// "locked" and "rssi" are optional.
#pragma once

#include "scenario_json.h"

namespace corvex::board {

bool ParseIso15693Tag(const scenario_json::Json& object, std::string_view where, TagField& field,
                      std::string& error);

}  // namespace corvex::board
