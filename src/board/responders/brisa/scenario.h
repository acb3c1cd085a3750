// A Brisa tag of a scenario file:
//
//   {"type": "brisa", "sid": "1A2B3C4D", "version": "0102", "block_size": 4,
//    "blocks": ["00112233", ...], "locked": [1]}
//
// "sid" (8 digits, unique in the field), "block_size" (1 to 32 bytes) and "blocks" (1 to 256
// texts of block_size bytes, in the order a host writes them) are required; "version" (1 to 8
// bytes, default "01") and "locked" (block numbers) are optional.
#pragma once

#include <string>
#include <string_view>

#include "scenario_json.h"

namespace corvex::board {

struct TagField;

bool ParseBrisaTag(const scenario_json::Json& object, std::string_view where, TagField& field,
                   std::string& error);

}  // namespace corvex::board
