// The ISO 14443A tag search that Find tags runs: an Anticollision that lists the UIDs found.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvex {

// Sets the protocol up and runs an Anticollision; the display forms of the UIDs found go into
// `uids`, at most `maximum` of them, groups of other lengths skipped without a word. Run and
// reported as RunProtocolSearch (protocols/tag_search.h) says. UidTable14443A is left alone.
int Find14443ATags(std::vector<std::string>& uids, std::size_t maximum,
                   std::string* pollReply = nullptr);

}  // namespace corvex
