// One FeliCa card in the reader's field: the identity it answers Polling with.
#pragma once

#include <array>
#include <cstdint>

namespace corvex::board {

struct FeliCaCard {
  std::array<std::uint8_t, 8> idm{};  // the card's identifier
  std::array<std::uint8_t, 8> pmm{};  // its manufacture parameters

  friend bool operator==(const FeliCaCard&, const FeliCaCard&) = default;
};

}  // namespace corvex::board
