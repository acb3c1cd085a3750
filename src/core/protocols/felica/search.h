// The FeliCa tag search that Find tags runs: a Polling with one time slot that lists the IDms.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvex {

// Sets the protocol up (Polling with one time slot from then on) and polls; the IDms of the
// cards that answered go into `idms`, at most `maximum` of them. Run and reported as
// RunProtocolSearch (protocols/tag_search.h) says. FeliCaCardTable is left alone.
int FindFeliCaTags(std::vector<std::string>& idms, std::size_t maximum,
                   std::string* pollReply = nullptr);

}  // namespace corvex
