// The firmware's answer to one kind of command frame. A handler owns one or more command codes
// (the first payload byte); the board looks it up by code in the CommandRegistry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board_state.h"

namespace corvex::board {

// The reply text without its line end; nullopt for commands the host sends without reading.
using Reply = std::optional<std::string>;

class CommandHandler {
 public:
  virtual ~CommandHandler() = default;

  [[nodiscard]] virtual std::vector<std::uint8_t> Codes() const = 0;

  // `params` are the payload bytes after the command code.
  virtual Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params,
                       BoardState& state) = 0;
};

}  // namespace corvex::board
