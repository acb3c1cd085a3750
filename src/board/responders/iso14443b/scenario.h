// The scenario tag type "14443B": one ISO 14443B card, by its whole ATQB or by its parts.
//
//   {"type": "14443B", "atqb": "501122334400000001008111"}
//   {"type": "14443B", "pupi": "11223344", "app_data": "00000001", "protocol_info": "008111"}
//
// "atqb" is the answer to Request without its CRC: 12 bytes, taken as they stand (an answer
// that does not start with 50 included, to see how a host takes it). The parts build
// "50" + PUPI (4 bytes) + application data (4: AFI, CRC_B of the AID, number of applications)
// + protocol info (3: bit rates, maximum frame and protocol type, FWI with ADC and FO).
#pragma once

#include "scenario_json.h"

namespace corvex::board {

bool ParseIso14443BCard(const scenario_json::Json& object, std::string_view where, TagField& field,
                        std::string& error);

}  // namespace corvex::board
