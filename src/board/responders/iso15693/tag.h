// One ISO 15693 (vicinity) tag in the reader's field: its identity, its memory and the state
// the anticollision and select commands move it through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvex::board {

struct Iso15693Tag {
  enum class State { kReady, kSelected, kQuiet };

  // A one-byte setting that can be locked for good.
  struct LockableByte {
    std::uint8_t value = 0;
    bool locked = false;
    friend bool operator==(const LockableByte&, const LockableByte&) = default;
  };

  // What the reader chip's RSSI register reads when nothing else is said: stable, both
  // channels at full strength.
  static constexpr std::uint8_t kDefaultRssi = 0x7F;

  std::uint64_t uid = 0;  // as a number: its most significant byte is E0
  LockableByte dsfid;
  LockableByte afi;
  std::size_t blockSize = 4;
  // Each block's bytes in memory order, least significant first, as they cross the air.
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<bool> locked;  // one per block
  std::uint8_t rssi = kDefaultRssi;
  State state = State::kReady;

  // The manufacturer code: the byte after E0.
  [[nodiscard]] std::uint8_t Manufacturer() const { return static_cast<std::uint8_t>(uid >> 48); }

  friend bool operator==(const Iso15693Tag&, const Iso15693Tag&) = default;
};

}  // namespace corvex::board
