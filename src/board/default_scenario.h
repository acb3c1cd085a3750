// The text of examples/scenarios/default.json, built in: the field of a board started without a
// scenario file.
#pragma once

#include <string_view>

namespace corvex::board {

[[nodiscard]] std::string_view DefaultScenarioText();

}  // namespace corvex::board
