/*
 * Answers EPC traffic for the tags of the board's field. Begin Round sorts ready tags into one or
 * four slots by the last byte of their EPC and reports each slot, marking a lone tag identified.
 * Any other request is a command word plus parameters, which every tag not destroyed performs in
 * turn, and the answers are gathered for HeardAnswer. Commands of fixed length live in kCommands;
 * Destroy, whose length follows the tag's EPC, is handled on its own.
 */
#include "responders/epc/responder.h"

#include <algorithm>
#include <array>
#include <string>

#include "board_error.h"
#include "hex_text.h"
#include "responders/request_word.h"
#include "responders/status_answer.h"

namespace corvex::board {
namespace {

using Bytes = std::vector<std::uint8_t>;
using State = EpcTag::State;

constexpr std::uint8_t kEpcIsoControl = 0x14;

constexpr std::uint8_t kOneSlot = 0x00;
constexpr std::uint8_t kFourSlots = 0x01;
constexpr std::size_t kSlotCount = 4;

constexpr unsigned kCompleteReset = 0x0012;
constexpr unsigned kDestroy = 0x0002;

// slots is 1 or 4, so the mask is 0 or 3: a last EPC byte of 0x6A falls in slot 2 of four. The
// parser gives every EPC at least one byte.
std::size_t SlotOf(const EpcTag& tag, std::size_t slots) { return tag.epc.back() & (slots - 1); }

bool BlockExists(const EpcTag& tag, std::uint8_t block) { return block < tag.memory.size(); }

struct Command {
  unsigned word;
  std::size_t paramBytes;
  TagAnswer (*perform)(EpcTag& tag, std::span<const std::uint8_t> params);
};

// Parameters are checked against each command's shape before `perform` runs.
constexpr auto kCommands = std::to_array<Command>({
    {kCompleteReset, 0,
     [](EpcTag& tag, std::span<const std::uint8_t>) -> TagAnswer {
       // Gives no answer at all, and an identified tag rejoins the rounds.
       tag.state = State::kReady;
       return std::nullopt;
     }},
    {0x0001, 2,  // Block Write
     [](EpcTag& tag, std::span<const std::uint8_t> params) {
       // The length check in Perform ensures that params[0] and params[1] exist.
       if (!BlockExists(tag, params[0])) return Failed(TagError::kBlockUnavailable);
       if (tag.locked[params[0]]) return Failed(TagError::kLocked);
       tag.memory[params[0]] = params[1];
       return Done();
     }},
    {0x0020, 1,  // Lock Block
     [](EpcTag& tag, std::span<const std::uint8_t> params) {
       if (!BlockExists(tag, params[0])) return Failed(TagError::kBlockUnavailable);
       // Locking a block twice reports its own error.
       if (tag.locked[params[0]]) return Failed(TagError::kAlreadyLocked);
       tag.locked[params[0]] = true;
       return Done();
     }},
    {0x0021, 0,  // Lock Whole Memory
     [](EpcTag& tag, std::span<const std::uint8_t>) {
       tag.locked.assign(tag.locked.size(), true);
       return Done();
     }},
});

// The EPC and the password make up the parameters; any other tag keeps silent, and so does the
// one named when the password is wrong.
TagAnswer Destroy(EpcTag& tag, std::span<const std::uint8_t> params) {
  // A size or EPC mismatch means another tag is named, and a wrong password is treated the same
  // way: no answer.
  if (params.size() != tag.epc.size() + EpcTag::kPasswordBytes ||
      !std::ranges::equal(params.first(tag.epc.size()), tag.epc) ||
      !std::ranges::equal(params.subspan(tag.epc.size()), tag.password)) {
    return std::nullopt;
  }
  // The tag answers this once; Transceive skips destroyed tags from then on.
  tag.state = State::kDestroyed;
  return Done();
}

TagAnswer Perform(EpcTag& tag, unsigned word, std::span<const std::uint8_t> params) {
  // Destroy is checked first because its length depends on each tag's EPC, so it cannot sit in the
  // table.
  if (word == kDestroy) return Destroy(tag, params);
  const auto* command = std::ranges::find(kCommands, word, &Command::word);
  if (command == std::end(kCommands)) return Failed(TagError::kNotSupported);
  // The length is checked here, before perform indexes params.
  if (params.size() != command->paramBytes) return Failed(TagError::kFormat);
  return command->perform(tag, params);
}

}  // namespace

// 0x14 is passed as both the first and the last ISO control value, and Begin Round is the only
// command code.
EpcResponder::EpcResponder() : ProtocolResponder(kEpcIsoControl, kEpcIsoControl, {kBeginRound}) {}

Reply EpcResponder::AnswerCommand(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                                  BoardState& state) {
  if (params.size() != 1 || (params[0] != kOneSlot && params[0] != kFourSlots)) {
    return ErrorReport(BoardError::kBadParameters);
  }
  const std::size_t slotCount = params[0] == kOneSlot ? 1 : kSlotCount;
  std::vector<std::vector<EpcTag*>> slots(slotCount);
  // When the chip does not hear EPC, no tag is sorted in and every slot answers "[]".
  if (Hears(state.registers)) {
    for (EpcTag& tag : state.field.epc) {
      if (tag.state == State::kReady) slots[SlotOf(tag, slotCount)].push_back(&tag);
    }
  }
  std::string reply;
  for (const auto& slot : slots) {
    // Only a lone tag is identified; colliding tags stay ready for the next round. With four
    // slots, tags whose EPCs end in 0x01 and 0x05 both land in slot 1, giving "[][z][][]".
    if (slot.size() == 1) slot.front()->state = State::kIdentified;
    reply += slot.empty()       ? "[]"
             : slot.size() == 1 ? "[" + HexText(slot.front()->epc) + "]"
                                : "[z]";
  }
  return reply;
}

Reply EpcResponder::Transceive(std::span<const std::uint8_t> request, BoardState& state) {
  // The first two bytes are the command word; the rest are its parameters.
  if (request.size() < 2) return ErrorReport(BoardError::kBadParameters);
  const unsigned word = RequestWord(request);
  std::vector<std::string> answers;
  for (EpcTag& tag : state.field.epc) {
    if (tag.state == State::kDestroyed) continue;
    // Tags that stay silent add nothing, so answers holds one entry per answering tag.
    if (const TagAnswer answer = Perform(tag, word, request.subspan(2))) {
      answers.push_back(HexText(*answer));
    }
  }
  return HeardAnswer(answers);
}

}  // namespace corvex::board
