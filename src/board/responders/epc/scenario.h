// An EPC tag of a scenario file:
//
//   {"type": "epc", "epc": "3005FB63AC1F3681EC880468", "password": "A1B2C3",
//    "blocks": ["00", "11", ...], "locked": [0]}
//
// "epc" (1 to 32 bytes, unique in the field), "password" (6 digits: the password that destroys
// the tag) and "blocks" (1 to 256 one-byte texts) are required; "locked" (block numbers) is
// optional.
#pragma once

#include <string>
#include <string_view>

#include "scenario_json.h"

namespace corvex::board {

struct TagField;

bool ParseEpcTag(const scenario_json::Json& object, std::string_view where, TagField& field,
                 std::string& error);

}  // namespace corvex::board
