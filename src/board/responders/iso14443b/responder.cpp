/*
 * Simulates ISO 14443B cards in state.field.iso14443b. AnswerCommand handles Request and Wake up:
 * each card that answers moves to kReady and adds its ATQB as a group. Transceive takes ATTRIB,
 * which moves a ready card to kActive with a CID, and HLTB, which halts a ready or active card.
 * Both pick the card by the PUPI in bytes 1 to 4 of the request.
 */
#include "responders/iso14443b/responder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board_error.h"
#include "hex_text.h"

namespace corvex::board {
namespace {

using Card = Iso14443BCard;

// The ISO control register values this responder serves, handed to the base constructor.
constexpr std::uint8_t kFirstIsoControl = 0x0C;
constexpr std::uint8_t kLastIsoControl = 0x0F;

// Requests: ATTRIB (PUPI and Param 1 to 4 follow) and HLTB (PUPI follows).
constexpr std::uint8_t kAttrib = 0x1D;
// 1D, PUPI (4 bytes) and Param 1 to 4.
constexpr std::size_t kAttribBytes = 9;
constexpr std::uint8_t kHltb = 0x50;
// 50 and the PUPI.
constexpr std::size_t kHltbBytes = 5;
constexpr std::size_t kPupiBytes = 4;

// The card whose PUPI follows the request's first byte, in one of `states`.
Card* AddressedCard(std::vector<Card>& cards, std::span<const std::uint8_t> request,
                    std::initializer_list<Card::State> states) {
  // Callers have checked the request's length, so these four bytes exist.
  const auto pupi = request.subspan(1, kPupiBytes);
  const auto found = std::ranges::find_if(cards, [&](const Card& card) {
    return std::ranges::equal(card.Pupi(), pupi) &&
           std::ranges::find(states, card.state) != states.end();
  });
  return found == cards.end() ? nullptr : &*found;
}

}  // namespace

Iso14443BResponder::Iso14443BResponder()
    : ProtocolResponder(kFirstIsoControl, kLastIsoControl, {kRequest, kWakeUp}) {}

Reply Iso14443BResponder::AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                                        BoardState& state) {
  // The option byte is the firmware's own business.
  if (params.size() != 1) return ErrorReport(BoardError::kBadParameters);
  if (!Hears(state.registers)) return "[]";
  std::vector<std::string> answers;
  for (Card& card : state.field.iso14443b) {
    // Idle and ready cards answer both commands, halted ones only Wake up, active ones neither.
    const bool answering = card.state == Card::State::kIdle || card.state == Card::State::kReady ||
                           (code == kWakeUp && card.state == Card::State::kHalted);
    if (!answering) continue;
    // Answering makes the card ready, which is the state ATTRIB and HLTB look for.
    card.state = Card::State::kReady;
    answers.push_back(HexText(card.atqb));
  }
  return AnswerGroups(answers);
}

Reply Iso14443BResponder::Transceive(std::span<const std::uint8_t> request, BoardState& state) {
  std::vector<Card>& cards = state.field.iso14443b;
  if (request.size() == kAttribBytes && request[0] == kAttrib) {
    // ATTRIB to a card that is idle, halted or already active goes unanswered.
    Card* card = AddressedCard(cards, request, {Card::State::kReady});
    if (card == nullptr) return "[]";
    card->state = Card::State::kActive;
    // Param 4's low digit; the answer's high digit (MBLI) says nothing of buffers.
    card->cid = request[kAttribBytes - 1] & 0x0F;
    // The answer is the CID alone: Param 4 of 0C gives "[0C]".
    return "[" + HexText({&card->cid, 1}) + "]";
  }
  if (request.size() == kHltbBytes && request[0] == kHltb) {
    // HLTB reaches a ready or active card; an idle or halted one stays silent.
    Card* card = AddressedCard(cards, request, {Card::State::kReady, Card::State::kActive});
    if (card == nullptr) return "[]";
    card->state = Card::State::kHalted;
    return "[00]";
  }
  return "[]";
}

}  // namespace corvex::board
