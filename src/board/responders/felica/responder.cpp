/*
 * Answers FeliCa Polling from the cards of the field and checks the form of Check and Update
 * requests, which no card answers because none keeps blocks.
 */
#include "responders/felica/responder.h"

#include <string>
#include <vector>

#include "board_error.h"
#include "hex_text.h"
#include "responders/request_word.h"

namespace corvex::board {
namespace {

constexpr std::uint8_t kFirstIsoControl = 0x1A;
constexpr std::uint8_t kLastIsoControl = 0x1B;

// A Polling answer: its length (18 bytes) and response code.
constexpr std::string_view kPollingAnswer = "1201";

// Check and Update: command word, IDm, number of services, two bytes per service code.
constexpr unsigned kCheck = 0x0006;
constexpr unsigned kUpdate = 0x0008;
constexpr std::size_t kServiceCountAt = 2 + 8;
constexpr unsigned kMaxServices = 16;

// The count sits after the 2-byte command word and the 8-byte IDm; with 2 services a request needs
// at least 10 + 1 + 4 = 15 bytes.
bool HasServiceList(std::span<const std::uint8_t> request) {
  if (request.size() <= kServiceCountAt) return false;
  const std::size_t services = request[kServiceCountAt];
  return services >= 1 && services <= kMaxServices &&
         request.size() >= kServiceCountAt + 1 + 2 * services;
}

}  // namespace

// slots + 1 must be a power of two: 0x07 gives 8 & 7 = 0 and passes, while 0x05 gives 6 & 5 = 4
// and fails.
bool ValidPollingSlots(std::uint8_t slots) { return slots <= 0x0F && ((slots + 1) & slots) == 0; }

std::string PollingAnswer(const std::array<std::uint8_t, 8>& idm,
                          const std::array<std::uint8_t, 8>& pmm) {
  return std::string(kPollingAnswer) + HexText(idm) + HexText(pmm);
}

FeliCaResponder::FeliCaResponder()
    : ProtocolResponder(kFirstIsoControl, kLastIsoControl, {kPolling}) {}

Reply FeliCaResponder::AnswerCommand(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                                     BoardState& state) {
  if (params.size() != 1 || !ValidPollingSlots(params[0])) {
    return ErrorReport(BoardError::kBadParameters);
  }
  // A chip that does not hear FeliCa answers "[]" whatever the slot count.
  if (!Hears(state.registers)) return "[]";
  // The byte is one fewer than the slot count; cards past that count go unheard, in field order.
  const std::size_t slots = params[0] + 1U;
  std::vector<std::string> answers;
  for (const FeliCaCard& card : state.field.felica) {
    if (answers.size() == slots) break;
    answers.push_back(PollingAnswer(card.idm, card.pmm));
  }
  return AnswerGroups(answers);
}

Reply FeliCaResponder::Transceive(std::span<const std::uint8_t> request, BoardState& /*state*/) {
  if (request.size() < 2) return ErrorReport(BoardError::kBadParameters);
  const unsigned command = RequestWord(request);
  if (command != kCheck && command != kUpdate) return ErrorReport(BoardError::kBadParameters);
  if (!HasServiceList(request)) return ErrorReport(BoardError::kInvalidServiceCount);
  // A well-formed Check or Update reaches no card that keeps blocks, so nothing answers.
  return "[]";
}

}  // namespace corvex::board
