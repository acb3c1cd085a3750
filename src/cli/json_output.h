// Results as JSON for scripts: one object per result, on one line of stdout.
#pragma once

#include <nlohmann/json.hpp>

#include "arguments.h"

namespace corvex::cli {

// Keys stay in the order they were set: the order the plain output has them in.
using JsonObject = nlohmann::ordered_json;

// Every command that prints results takes it.
inline constexpr OptionSpec kJsonOption = {
    .name = "--json",
    .valueName = "",
    .description = "print each result as one JSON object on a line of its own instead"};

// Prints `object` on one line and flushes it, so that a reader sees each result as it comes.
// Bytes of text that are no UTF-8 become U+FFFD: a board's reply is whatever the board sent.
void PrintJson(const JsonObject& object);

}  // namespace corvex::cli
