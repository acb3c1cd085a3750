// One Brisa tag in the reader's field: its SID, its version, its memory and whether it has been
// told to keep quiet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::board {

struct BrisaTag {
  using Bytes = std::vector<std::uint8_t>;

  static constexpr std::size_t kSidBytes = 4;

  Bytes sid;      // 4 bytes
  Bytes version;  // what Get Version answers
  std::size_t blockSize = 4;
  std::vector<Bytes> blocks;  // each in the order the host writes it
  std::vector<bool> locked;   // one per block
  bool quiet = false;

  friend bool operator==(const BrisaTag&, const BrisaTag&) = default;
};

}  // namespace corvex::board
