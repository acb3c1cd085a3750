// The printed forms of a decoded exchange: a block of text for people, one JSON object for
// programs. Both carry the same fields.
#pragma once

#include <string>

#include "decode/trace_decoder.h"

namespace corvex::decode {

// The block, ending with a line feed.
std::string ExchangeText(const DecodedExchange& exchange);

// One line of JSON, without a line feed.
std::string ExchangeJson(const DecodedExchange& exchange);

}  // namespace corvex::decode
