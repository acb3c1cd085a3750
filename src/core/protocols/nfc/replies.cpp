/*
 * Reads an NFC reply by its kind: a Select reply keeps its first hex field after '[' as the
 * selection answer, while SDD and Polling replies go through the ISO 14443 A anticollision and
 * FeliCa Polling decoders and the targets found replace NfcUidTable.
 */
#include "protocols/nfc/replies.h"

#include <string>
#include <vector>

#include "link/hex_field.h"
#include "log/log.h"
#include "protocols/felica/replies.h"
#include "protocols/iso14443a/replies.h"
#include "protocols/nfc/requests.h"

namespace corvex {

int ParseNfcUidReply(int kind, std::string_view reply) {
  using iso14443a::UidEntry;
  if (kind == nfc::kSelect) {
    const std::size_t open = reply.find('[');
    if (open == std::string_view::npos) return 1;
    std::string_view cursor = reply.substr(open + 1);
    std::string answer;
    if (TakeHexField(cursor, answer) != 0) return 1;
    SetNfcSelectionAnswer(std::move(answer));
    return 0;
  }
  std::vector<UidEntry> uids;
  if (kind == nfc::kSdd) {
    const auto found = iso14443a::DecodeAnticollision(reply, nfc::kMaxUids);
    // Each value of a wrong length is shown once; the valid ones are still kept.
    for (int shown = 0; shown < found.invalidLengths; ++shown) ShowError(kInvalidUidLengthMessage);
    uids = found.uids;
  } else {
    for (const auto& card : felica::DecodePollingReply(reply, nfc::kMaxUids)) {
      // A FeliCa target has only its IDm, used as both display and raw form, so Select finds it by
      // the same text.
      uids.push_back({card.idm, card.idm});
    }
  }
  // The table is replaced even when empty, so targets of an earlier search are dropped when
  // nothing was found.
  const bool found = !uids.empty();
  SetNfcUidTable(std::move(uids));
  return found ? 0 : 1;
}

}  // namespace corvex
