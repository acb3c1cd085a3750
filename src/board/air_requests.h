// "18": the firmware sends the request that follows as it is and reports what the tags answer.
// The responder of the protocol the chip is set for answers it; with no such responder nobody
// answers ("[]"). While the chip is switched off: "[x06]"; an empty request: "[x05]".
#pragma once

#include "command_handler.h"
#include "command_registry.h"

namespace corvex::board {

class AirRequests final : public CommandHandler {
 public:
  static constexpr std::uint8_t kCode = 0x18;

  explicit AirRequests(const CommandRegistry& registry) : registry_(registry) {}

  [[nodiscard]] std::vector<std::uint8_t> Codes() const override { return {kCode}; }
  Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params, BoardState& state) override;

 private:
  const CommandRegistry& registry_;
};

}  // namespace corvex::board
