// Where the board finds the handler for a command code or an unframed text. Each kind of
// command lives in its own handler and is added here once, so a new protocol is a new handler,
// not a longer switch.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "command_handler.h"
#include "text_handler.h"

namespace corvex::board {

class CommandRegistry {
 public:
  // Registers the handler for each of its codes; a code taken twice is a programming error.
  void Add(std::unique_ptr<CommandHandler> handler);
  void Add(std::unique_ptr<TextHandler> handler);

  [[nodiscard]] CommandHandler* FindCommand(std::uint8_t code) const;
  // The first registered handler that accepts the text.
  [[nodiscard]] TextHandler* FindText(std::string_view text) const;

 private:
  std::vector<std::unique_ptr<CommandHandler>> commandHandlers_;
  std::array<CommandHandler*, 256> byCode_{};
  std::vector<std::unique_ptr<TextHandler>> textHandlers_;
};

}  // namespace corvex::board
