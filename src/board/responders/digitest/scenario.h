// The digital test board of a scenario file, the key "digitest" of the scenario object:
//
//   "digitest": {
//     "signals": ["A", "B", "", "Y", "Q"],         the board's request order; "" an unused slot
//     "outputs": {                                  outputs and what drives them; the other
//       "Y": {"and": ["A", "B"]},                   signals are inputs
//       "Q": {"delay": "A", "patterns": 1}
//     },
//     "stuck_at": {"Y": 0}                          optional faults: the signal stays 0 or 1
//   }
//
// Functions, each of inputs only: {"copy": "A"}, {"not": "A"}, {"and"|"or"|"xor": ["A", "B",
// ...]} (two or more), {"counter": "CLK", "bit": N} (bit N, 0 to 31, of the count of rising
// edges of CLK since the test began) and {"delay": "A", "patterns": N} (A as it was N patterns
// before, 1 to 1000; 0 before the test has had that many).
#pragma once

#include <string>

#include "responders/digitest/digital_circuit.h"
#include "scenario_json.h"

namespace corvex::board {

bool ParseDigitalCircuit(const scenario_json::Json& object, DigitalCircuit& circuit,
                         std::string& error);

}  // namespace corvex::board
