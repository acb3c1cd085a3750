// Where the board finds the handler for a command code or an unframed text. Each kind of
// command lives in its own handler and is added here once, so a new protocol is a new handler,
// not a longer switch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "air_responder.h"
#include "command_handler.h"
#include "text_handler.h"

namespace corvex::board {

class CommandRegistry {
 public:
  // Registers the handler for each of its codes; a code taken twice is a programming error.
  void Add(std::unique_ptr<CommandHandler> handler);
  void Add(std::unique_ptr<TextHandler> handler);
  // Registers a protocol's tags: their own codes as with Add, and a turn at the air requests
  // while the chip is set for their protocol. Protocols may share a code (NFC searches for its
  // peers with 14443A's and FeliCa's commands): it goes to the one the chip is set for.
  void AddResponder(std::unique_ptr<AirResponder> responder);

  // The handler of `code`: of a shared code, the responder that hears with the chip set up as
  // it is, else the first registered.
  [[nodiscard]] CommandHandler* FindCommand(std::uint8_t code,
                                            const ChipRegisters& registers) const;
  // The first registered handler that accepts the text.
  [[nodiscard]] TextHandler* FindText(std::string_view text) const;
  // The first registered responder that hears with the chip set up as it is; nullptr if none.
  [[nodiscard]] AirResponder* FindResponder(const ChipRegisters& registers) const;

 private:
  std::vector<std::unique_ptr<CommandHandler>> commandHandlers_;
  std::array<CommandHandler*, 256> byCode_{};
  std::array<std::vector<AirResponder*>, 256> respondersByCode_{};
  std::vector<std::unique_ptr<TextHandler>> textHandlers_;
  std::vector<AirResponder*> responders_;
};

}  // namespace corvex::board
