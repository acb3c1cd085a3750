// NFC replies: the targets an SDD or Polling found and the answer to Select.
#pragma once

#include <string_view>

namespace corvex {

// Kind 0 (SDD) and 2 (Polling): the targets of the reply go into NfcUidTable, in reply order,
// at most 32 (an SDD value of another length than 10, 18 or 26 digits is shown as "Invalid UID
// length" and skipped). Kind 1 (Select): the first value becomes the selection answer. Returns 0,
// or 1 when no target was found or the Select answer cannot be read.
int ParseNfcUidReply(int kind, std::string_view reply);

}  // namespace corvex
