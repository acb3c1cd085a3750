/*
 * Keeps the handlers the board dispatches to: it owns every handler and responder, indexes command
 * handlers by their one-byte code in a 256-slot table, and lists text handlers and responders in
 * the order they were added. Lookups return raw pointers into that owned set, so they stay valid
 * for as long as the registry lives.
 */
#include "command_registry.h"

#include <stdexcept>

namespace corvex::board {

void CommandRegistry::Add(std::unique_ptr<CommandHandler> handler) {
  // A code listed twice in one handler's own Codes also throws, because the second pass finds the
  // slot it has just filled.
  for (std::uint8_t code : handler->Codes()) {
    if (byCode_[code] != nullptr) throw std::logic_error("command code registered twice");
    byCode_[code] = handler.get();
  }
  commandHandlers_.push_back(std::move(handler));
}

void CommandRegistry::Add(std::unique_ptr<TextHandler> handler) {
  textHandlers_.push_back(std::move(handler));
}

void CommandRegistry::AddResponder(std::unique_ptr<AirResponder> responder) {
  AirResponder* registered = responder.get();
  for (std::uint8_t code : responder->Codes()) {
    // A code held by a plain handler cannot be shared, but one already held by a responder can:
    // the later responder joins that code's list, while the table keeps the first.
    if (byCode_[code] != nullptr && respondersByCode_[code].empty()) {
      throw std::logic_error("command code registered twice");
    }
    if (byCode_[code] == nullptr) byCode_[code] = registered;
    respondersByCode_[code].push_back(registered);
  }
  commandHandlers_.push_back(std::move(responder));
  responders_.push_back(registered);
}

CommandHandler* CommandRegistry::FindCommand(std::uint8_t code,
                                             const ChipRegisters& registers) const {
  // The code's responders are asked in the order they were added; if none hears, the table entry
  // answers, which is the first responder or a plain handler, or nullptr for an unregistered code.
  for (AirResponder* responder : respondersByCode_[code]) {
    if (responder->Hears(registers)) return responder;
  }
  return byCode_[code];
}

TextHandler* CommandRegistry::FindText(std::string_view text) const {
  for (const auto& handler : textHandlers_) {
    if (handler->Accepts(text)) return handler.get();
  }
  return nullptr;
}

AirResponder* CommandRegistry::FindResponder(const ChipRegisters& registers) const {
  for (AirResponder* responder : responders_) {
    if (responder->Hears(registers)) return responder;
  }
  return nullptr;
}

}  // namespace corvex::board
