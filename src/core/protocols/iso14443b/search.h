// The ISO 14443B tag search that Find tags runs: a Request that lists the PUPIs of the ATQBs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvex {

// Sets the protocol up and runs a Request; the PUPIs of the cards that answered go into
// `pupis`, at most `maximum` of them, each answer of another length logged as kShortReplyMessage.
// Run and reported as RunProtocolSearch (protocols/tag_search.h) says. AtqbTable is left alone.
int Find14443BTags(std::vector<std::string>& pupis, std::size_t maximum,
                   std::string* pollReply = nullptr);

}  // namespace corvex
