/*
 * Holds what every protocol responder shares. Hears tests the ISO control register against an
 * inclusive range. Handle refuses any command while the chip is off before passing it to the
 * subclass's AnswerCommand. AnswerGroups brackets each tag answer.
 */
#include "responders/protocol_responder.h"

#include "board_error.h"

namespace corvex::board {

bool ProtocolResponder::Hears(const ChipRegisters& registers) const {
  const std::uint8_t isoControl = registers.Read(ChipRegisters::kIsoControl);
  return isoControl >= firstIsoControl_ && isoControl <= lastIsoControl_;
}

Reply ProtocolResponder::Handle(std::uint8_t code, std::span<const std::uint8_t> params,
                                BoardState& state) {
  if (!state.chipEnabled) return ErrorReport(BoardError::kChipDisabled);
  return AnswerCommand(code, params, state);
}

std::string ProtocolResponder::AnswerGroups(const std::vector<std::string>& answers) {
  if (answers.empty()) return "[]";
  std::string groups;
  for (const std::string& answer : answers) groups += "[" + answer + "]";
  return groups;
}

}  // namespace corvex::board
