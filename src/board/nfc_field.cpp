/*
 * Decides which boards in a shared field take part in NFC, and pairs initiators with targets.
 * NfcMode accepts a board only when the host has given it a role, its chip is on, and its ISO
 * control register matches that role with a valid rate digit. TargetFor uses NfcMode on both sides
 * and compares rate digits. EndNfcLink and LeaveNfc tear links down. NfcField keeps raw board
 * pointers, and Join and Leave keep each board's nfcField back-pointer in step with that list.
 */
#include "nfc_field.h"

#include <algorithm>

#include "board_state.h"

namespace corvex::board {
namespace {

using Role = NfcPeer::Role;
using Link = NfcPeer::Link;

constexpr std::uint8_t kTargetDigit = 0x20;
constexpr std::uint8_t kInitiatorDigit = 0x30;

bool ValidRate(std::uint8_t rate) {
  return (rate >= 0x1 && rate <= 0x3) || (rate >= 0x9 && rate <= 0xB);
}

}  // namespace

std::optional<std::uint8_t> NfcMode(const BoardState& board) {
  const Role role = board.nfc.role;
  // Checked before the register is read, so a board with no role or a switched-off chip gives
  // nullopt whatever the register holds.
  if (role == Role::kNone || !board.chipEnabled) return std::nullopt;
  const std::uint8_t mode = board.registers.Read(ChipRegisters::kIsoControl);
  const std::uint8_t roleDigit = role == Role::kTarget ? kTargetDigit : kInitiatorDigit;
  // Both halves must hold. For a target, 0x2A passes, while 0x3A (wrong role digit) or 0x25 (rate
  // digit outside both ranges) gives nullopt.
  if ((mode & ~NfcPeer::kRateDigit) != roleDigit || !ValidRate(mode & NfcPeer::kRateDigit))
    return std::nullopt;
  return mode;
}

void EndNfcLink(BoardState& target) {
  NfcPeer& peer = target.nfc;
  if (peer.link == Link::kActivated || peer.link == Link::kDeselected) {
    peer.Tell(std::string(NfcPeer::kLinkDown));
  }
  // Reset whatever the link state was, so TargetFor, which accepts a null initiator, can hand this
  // target to any initiator again.
  peer.link = Link::kIdle;
  peer.initiator = nullptr;
  peer.packetUnanswered = false;
}

void LeaveNfc(BoardState& board) {
  if (board.nfc.role == Role::kTarget) EndNfcLink(board);
  if (board.nfc.role == Role::kInitiator && board.nfcField != nullptr) {
    for (BoardState* other : board.nfcField->Boards()) {
      if (other->nfc.initiator == &board) EndNfcLink(*other);
    }
  }
  board.nfc.role = Role::kNone;
}

void NfcField::Join(BoardState& board) {
  boards_.push_back(&board);
  board.nfcField = this;
}

void NfcField::Leave(BoardState& board) {
  LeaveNfc(board);
  // LeaveNfc runs first, while the board is still listed and nfcField still set, so that an
  // initiator can still reach the targets it held.
  std::erase(boards_, &board);
  board.nfcField = nullptr;
}

BoardState* NfcField::TargetFor(const BoardState& initiator) const {
  const auto mode = NfcMode(initiator);
  if (!mode || initiator.nfc.role != Role::kInitiator) return nullptr;
  for (BoardState* board : boards_) {
    if (board->nfc.role != Role::kTarget) continue;
    const auto targetMode = NfcMode(*board);
    if (!targetMode || (*targetMode & NfcPeer::kRateDigit) != (*mode & NfcPeer::kRateDigit))
      continue;
    // A target already held by this same initiator is returned again, so a repeated lookup keeps
    // the existing pairing.
    if (board->nfc.initiator == nullptr || board->nfc.initiator == &initiator) return board;
  }
  return nullptr;
}

}  // namespace corvex::board
