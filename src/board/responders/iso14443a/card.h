// One ISO 14443A (proximity) card in the reader's field: its UID, its answer to Select, its
// answer to RATS, and the state the reader's commands move it through.
#pragma once

#include <cstdint>
#include <vector>

namespace corvex::board {

struct Iso14443ACard {
  enum class State {
    kHalted,    // asleep: answers nothing until a wake-up (every Anticollision and Select)
    kSelected,  // Select chose it: answers HLTA, and RATS when it speaks ISO 14443-4
    kProtocol,  // RATS answered: takes PPS (once, straight away) and Deselect
  };

  // SAK bit of a card that speaks ISO 14443-4.
  static constexpr std::uint8_t kIso14443Part4 = 0x20;

  std::vector<std::uint8_t> uid;  // 4, 7 or 10 bytes in the order they cross the air
  std::uint8_t sak = 0;
  std::vector<std::uint8_t> ats;  // TL first; empty for a card without ISO 14443-4
  State state = State::kHalted;
  std::uint8_t cid = 0;     // given by RATS
  bool ppsAllowed = false;  // only the first request after the ATS may be a PPS

  friend bool operator==(const Iso14443ACard&, const Iso14443ACard&) = default;
};

}  // namespace corvex::board
