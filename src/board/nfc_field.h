// The radio field that the boards of one process share. An NFC initiator hears every target in
// it that is set up at the same bit rate and mode; the boards' tags stay each with its own
// reader.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace corvex::board {

struct BoardState;

// The NFC mode byte the board works at: its host set it up as target or initiator, the chip is
// on, and the ISO control register holds a mode byte of that role (high digit 2 for a target, 3
// for an initiator; low digit 1 to 3 for passive, 9 to B for active 106, 212, 424 kbit/s).
// nullopt otherwise: the board takes no part in NFC.
[[nodiscard]] std::optional<std::uint8_t> NfcMode(const BoardState& board);

// The board stops being an NFC peer: a target leaves its link, an initiator lets go of the
// targets it held (their hosts see the link end).
void LeaveNfc(BoardState& board);

// Ends a target's link, telling its host when the link had been up.
void EndNfcLink(BoardState& target);

class NfcField {
 public:
  void Join(BoardState& board);
  void Leave(BoardState& board);

  // The first target in the field that `initiator` can hear (same NFC mode byte) and that no
  // other initiator holds; nullptr when there is none.
  [[nodiscard]] BoardState* TargetFor(const BoardState& initiator) const;

  // Every board: a board that leaves NFC lets go of the targets it held.
  [[nodiscard]] const std::vector<BoardState*>& Boards() const { return boards_; }

 private:
  std::vector<BoardState*> boards_;
};

}  // namespace corvex::board
