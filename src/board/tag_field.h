// The tags in the reader's field, every protocol's in its own list. A scenario fills it at
// start; the responders change it (a block written, a lock set, a tag quieted) for as long as
// the board runs.
#pragma once

#include <string>
#include <vector>

#include "responders/brisa/tag.h"
#include "responders/epc/tag.h"
#include "responders/felica/card.h"
#include "responders/iso14443a/card.h"
#include "responders/iso14443b/card.h"
#include "responders/iso15693/tag.h"

namespace corvex::board {

struct TagField {
  std::vector<Iso15693Tag> iso15693;
  std::vector<Iso14443ACard> iso14443a;
  std::vector<Iso14443BCard> iso14443b;
  std::vector<FeliCaCard> felica;
  std::vector<BrisaTag> brisa;
  std::vector<EpcTag> epc;

  friend bool operator==(const TagField&, const TagField&) = default;
};

// What the reader makes of the answers several tags send in the same window: nothing ("[]"),
// the answer when all of them sent the same bits, a collision ("[z]") when they differ.
// `answers` are the answers' texts without brackets.
[[nodiscard]] std::string HeardAnswer(const std::vector<std::string>& answers);

}  // namespace corvex::board
