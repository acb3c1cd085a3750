// NFC peer to peer (NFCIP-1), while the chip's ISO control register holds an NFC mode byte: 2x
// for a target, 3x for an initiator, x the bit rate and mode (1 to 3 passive, 9 to B active,
// 106, 212, 424 kbit/s). The board a host set up as initiator hears a board set up as target in
// the same field at the same x; the hosts never talk to each other, only to their boards.
//
// Set-up, on either side: "D4" "0D" "D40C" + NFCID3 (10 bytes) makes the board a target,
// "D4" "03" "D4F0" (passive) or "D4F1" (active) an initiator: "[00]". A target answers no one
// until an initiator finds it.
//
// An initiator's searches, answered for the target in the field ("[]" when none):
// "A0" "01" (SDD): "[" + its NFCID1 (08 and the first three NFCID3 bytes) with its check byte
//   + "]", the way 14443A anticollision answers.
// "A2" + that value or its NFCID2: Select, "[20]".
// "44" + slot byte (Polling, 212 and 424 kbit/s): "[1201" + NFCID2 (01FE and the first six
//   NFCID3 bytes) + PMm + "]".
// NFCIP-1 requests, "D4" LEN "D4" CMD1 ..., LEN counting the bytes from itself to the end:
// Attribute (00) activates the target found or selected (in active mode, where nobody searches,
// any free one); Wake up (02) wakes a deselected one; Parameter Selection (04); Deselect (08);
// Release (0A) frees it to be found again. Each answers "[00]" when the target takes it, "[]"
// when none does. The target's host sees "[s1]" when the link comes up, "[s0]" when it ends.
// Data exchange (16) + packet number, length field (2 bytes), data: the target's host gets
// "[" + those digits + "]"; the initiator's host gets nothing until the target's host answers
// "D410" (then "[00]") or "D411" (then "[]"). Those two answers get nothing on the target's own
// line: its host sends them without reading.
// A request of the wrong size: "[x05]"; while the chip is switched off: "[x06]".
#pragma once

#include "responders/protocol_responder.h"

namespace corvex::board {

class NfcResponder final : public ProtocolResponder {
 public:
  static constexpr std::uint8_t kFrameCommand = 0xD4;

  NfcResponder();

  // NFCIP-1 travels in the NFC frame command, never in "18": nobody answers.
  Reply Transceive(std::span<const std::uint8_t> request, BoardState& state) override;

 protected:
  Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                      BoardState& state) override;
};

}  // namespace corvex::board
