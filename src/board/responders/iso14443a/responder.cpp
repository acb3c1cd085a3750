/*
 * Simulates ISO 14443A cards for the reader chip. AnswerCommand runs the firmware's anticollision
 * ("A0") and Select ("A2") over state.field.iso14443a, and Transceive hands each "18" request to
 * the first card that is not halted. A card goes from halted to selected by a Select naming its
 * cascade form, then to protocol by RATS, and back to halted by HLTA, Deselect, or any new
 * anticollision or Select. RATS sets ppsAllowed and the next Transceive clears it, so only the
 * request straight after the ATS can be a PPS.
 */
#include "responders/iso14443a/responder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "board_error.h"
#include "hex_text.h"

namespace corvex::board {
namespace {

using Card = Iso14443ACard;
using Bytes = std::vector<std::uint8_t>;

// The ISO control register values this responder serves, handed to the base constructor.
constexpr std::uint8_t kFirstIsoControl = 0x08;
constexpr std::uint8_t kLastIsoControl = 0x0B;

// "A0"'s one parameter: every card.
constexpr std::uint8_t kEveryCard = 0x01;
// Counted into a non-final cascade level's check byte but not sent.
constexpr std::uint8_t kCascadeTag = 0x88;
// The last cascade level carries four UID bytes; each earlier one carries three after the cascade
// tag.
constexpr std::size_t kLastLevelBytes = 4;

// Requests: HLTA, RATS, PPSS (the CID in its low digit) with PPS0 announcing PPS1, and the
// S-blocks (DESELECT among them) by their high digit.
constexpr std::uint8_t kHlta = 0x50;
constexpr std::uint8_t kRats = 0xE0;
constexpr std::uint8_t kPpss = 0xD0;
constexpr std::uint8_t kPps1Follows = 0x11;
constexpr std::uint8_t kDeselect = 0xC0;
constexpr std::uint8_t kHighDigit = 0xF0;
constexpr std::uint8_t kReservedCid = 0x0F;

// T0 of an ATS: TA(1), which lists the divisors the card offers, follows.
constexpr std::uint8_t kTaPresent = 0x10;

// Cascade forms of 4-, 7- and 10-byte UIDs: one level (4+1), two (4+5) or three (4+4+5).
bool ValidSelectLength(std::size_t bytes) { return bytes == 5 || bytes == 9 || bytes == 13; }

// Select halts every card before choosing one, so normally at most one card is out of kHalted.
Card* SelectedCard(std::vector<Card>& cards) {
  const auto found = std::ranges::find_if(
      cards, [](const Card& card) { return card.state != Card::State::kHalted; });
  return found == cards.end() ? nullptr : &*found;
}

// A divisor index of PPS1 (0: none) the card's TA offers, in the digit of TA that `shift` picks.
bool Offers(const Card& card, unsigned divisor, unsigned shift) {
  // Index 0 keeps the default rate and needs no offer.
  if (divisor == 0) return true;
  // Without TA(1), that is an ATS shorter than 3 bytes or T0 (ats[1]) lacking bit 10, the card
  // offers no other divisor.
  if (card.ats.size() < 3 || (card.ats[1] & kTaPresent) == 0) return false;
  // Example: divisor index 2 with shift 4 tests (TA >> 4) & 2, which is bit 20 of TA.
  return ((card.ats[2] >> shift) & (1U << (divisor - 1))) != 0;
}

Reply Rats(Card& card, std::uint8_t parameter) {
  // The high digit (FSDI) is ignored.
  const auto cid = static_cast<std::uint8_t>(parameter & 0x0F);
  // Only a selected card with an ATS answers, and CID 15 is refused; a second RATS in kProtocol
  // also gets "[]".
  if (card.state != Card::State::kSelected || card.ats.empty() || cid == kReservedCid) return "[]";
  card.state = Card::State::kProtocol;
  card.cid = cid;
  card.ppsAllowed = true;
  return "[" + HexText(card.ats) + "]";
}

// The caller has checked for 3 bytes. Both two-bit fields of PPS1 must be offered: bits 3-2
// against TA's high digit, bits 1-0 against its low digit. Example: PPS1 05 asks index 1 twice and
// needs TA bits 10 and 01, as in TA 11.
Reply Pps(const Card& card, std::span<const std::uint8_t> request) {
  const unsigned pps1 = request[2];
  // The CID in PPSS must be the one RATS gave.
  if ((request[0] & 0x0F) != card.cid || !Offers(card, (pps1 >> 2) & 3U, 4) ||
      !Offers(card, pps1 & 3U, 0)) {
    return "[]";
  }
  // The answer is the PPSS byte alone.
  return "[" + HexText(request.first(1)) + "]";
}

// `ppsAllowed`: the request follows the ATS straight away.
Reply ProtocolBlock(Card& card, std::span<const std::uint8_t> request, bool ppsAllowed) {
  // Only a card that answered RATS takes blocks.
  if (card.state != Card::State::kProtocol) return "[]";
  // PPS only while allowed, 3 bytes long, with PPS0 11.
  if (ppsAllowed && request.size() == 3 && (request[0] & kHighDigit) == kPpss &&
      request[1] == kPps1Follows) {
    return Pps(card, request);
  }
  // Any S-block with high digit C, with or without a CID byte, counts as Deselect and is echoed
  // back.
  if (request.size() <= 2 && (request[0] & kHighDigit) == kDeselect) {
    card.state = Card::State::kHalted;
    return "[" + HexText(request) + "]";
  }
  return "[]";
}

}  // namespace

// Example for UID 04 A1 B2 C3 D4 E5 F6: level 1 is 04 A1 B2 plus 88^04^A1^B2, level 2 is C3 D4 E5
// F6 plus their XOR, 9 bytes in all. The loop expects the lengths 4, 7 and 10 that the scenario
// parser admits.
Bytes CascadeForm(const Bytes& uid) {
  Bytes form;
  for (std::size_t next = 0; next < uid.size();) {
    const bool last = uid.size() - next == kLastLevelBytes;
    const std::size_t count = last ? kLastLevelBytes : kLastLevelBytes - 1;
    // The XOR starts from the cascade tag on non-final levels, so the tag is counted though never
    // pushed.
    std::uint8_t check = last ? 0 : kCascadeTag;
    for (std::size_t i = 0; i < count; ++i) {
      form.push_back(uid[next + i]);
      check ^= uid[next + i];
    }
    form.push_back(check);
    next += count;
  }
  return form;
}

Iso14443AResponder::Iso14443AResponder()
    : ProtocolResponder(kFirstIsoControl, kLastIsoControl, {kAnticollision, kSelect}) {}

Reply Iso14443AResponder::AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                                        BoardState& state) {
  std::vector<Card>& cards = state.field.iso14443a;
  // Anticollision lists halted cards too, then halts all of them, so a Select must follow before
  // any card takes requests.
  if (code == kAnticollision) {
    if (params.size() != 1 || params[0] != kEveryCard)
      return ErrorReport(BoardError::kBadParameters);
    // When Hears is false nothing is answered and no card changes state.
    if (!Hears(state.registers)) return "[]";
    std::vector<std::string> answers;
    for (Card& card : cards) {
      answers.push_back(HexText(CascadeForm(card.uid)));
      card.state = Card::State::kHalted;
    }
    return AnswerGroups(answers);
  }
  // The parameters must be a whole cascade form.
  if (!ValidSelectLength(params.size())) return ErrorReport(BoardError::kBadParameters);
  if (!Hears(state.registers)) return "[]";
  const Bytes named(params.begin(), params.end());
  Reply answer = "[]";
  // Every card is halted and loses its PPS right first, so a Select naming no card leaves the
  // whole field asleep.
  for (Card& card : cards) {
    card.state = Card::State::kHalted;
    card.ppsAllowed = false;
    if (CascadeForm(card.uid) != named) continue;
    card.state = Card::State::kSelected;
    // A new selection has no CID until RATS gives one.
    card.cid = 0;
    // The answer is the SAK alone, e.g. "[20]" for an ISO 14443-4 card.
    answer = "[" + HexText({&card.sak, 1}) + "]";
  }
  return answer;
}

Reply Iso14443AResponder::Transceive(std::span<const std::uint8_t> request, BoardState& state) {
  Card* card = SelectedCard(state.field.iso14443a);
  if (card == nullptr) return "[]";
  // Only the very first request after the ATS may change the bit rates.
  const bool ppsAllowed = std::exchange(card->ppsAllowed, false);
  // HLTA is 50 00; the card sleeps without answering.
  if (request.size() == 2 && request[0] == kHlta && request[1] == 0x00) {
    card->state = Card::State::kHalted;
    return "[]";
  }
  if (request.size() == 2 && request[0] == kRats) return Rats(*card, request[1]);
  // Anything else goes to the ISO 14443-4 block handling, which answers "[]" unless the card is in
  // kProtocol.
  return ProtocolBlock(*card, request, ppsAllowed);
}

}  // namespace corvex::board
