// A row of the sides' request and reply tables: a payload the module builds, what the decoder
// must name it, and what it must read in an answer to it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "decode/protocol_decoder.h"

namespace corvex::decode {

struct ExchangeCase {
  std::string label;
  std::string payload;
  std::string requestName;
  std::vector<Field> requestFields;
  std::string reply;
  std::string replyName;
  std::vector<Field> replyFields;
  // Checked only where a row gives them.
  std::optional<std::vector<std::string>> requestNotes = std::nullopt;
};

void PrintTo(const ExchangeCase& exchange, std::ostream* out);

// The decoder names the payload's request with the row's fields (and notes), and reads the
// row's reply, known, with its name and fields.
void ExpectExchange(const CommandDecoder& decoder, const ExchangeCase& exchange);

}  // namespace corvex::decode
