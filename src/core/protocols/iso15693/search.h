// The ISO 15693 tag search that Find tags runs: a plain inventory that lists the UIDs found.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvex {

// A plain inventory (1 out of 4, high data rate, 16 slots) into `uids`, at most `maximum` of
// them, run and reported as RunProtocolSearch (protocols/tag_search.h) says. Leaves the protocol
// set up for 1 out of 4.
int ScanUIDs15693(std::vector<std::string>& uids, std::size_t maximum,
                  std::string* pollReply = nullptr);

}  // namespace corvex
