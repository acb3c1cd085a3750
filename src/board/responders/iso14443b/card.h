// One ISO 14443B (proximity) card in the reader's field: its answer to Request and Wake up, and
// the state the reader's commands move it through.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace corvex::board {

struct Iso14443BCard {
  enum class State {
    kIdle,    // answers Request and Wake up
    kReady,   // has answered: takes ATTRIB and HLTB addressed to its PUPI
    kActive,  // ATTRIB chose it: takes HLTB only, ignores Request and Wake up
    kHalted,  // answers Wake up alone
  };

  static constexpr std::size_t kAtqbBytes = 12;

  // 50, PUPI (4 bytes), application data (4), protocol info (3); without its CRC.
  std::array<std::uint8_t, kAtqbBytes> atqb{};
  State state = State::kIdle;
  std::uint8_t cid = 0;  // given by ATTRIB

  [[nodiscard]] std::span<const std::uint8_t, 4> Pupi() const {
    return std::span(atqb).subspan<1, 4>();
  }

  friend bool operator==(const Iso14443BCard&, const Iso14443BCard&) = default;
};

}  // namespace corvex::board
