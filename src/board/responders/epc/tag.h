// One EPC tag in the reader's field: its EPC, the password that destroys it, its memory of
// one-byte blocks, and where it stands in the rounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::board {

struct EpcTag {
  using Bytes = std::vector<std::uint8_t>;

  // Ready: answers the next round. Identified: answered a round alone, silent in the rounds
  // until a Complete Reset. Destroyed: silent for good.
  enum class State { kReady, kIdentified, kDestroyed };

  static constexpr std::size_t kPasswordBytes = 3;
  static constexpr std::size_t kMaxEpcBytes = 32;

  Bytes epc;
  Bytes password;  // 3 bytes
  Bytes memory;    // one byte per block
  std::vector<bool> locked;
  State state = State::kReady;

  friend bool operator==(const EpcTag&, const EpcTag&) = default;
};

}  // namespace corvex::board
