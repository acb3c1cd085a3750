// What the responders of every protocol share: the chip hears a protocol's tags while its ISO
// control register holds one of the protocol's values, the protocol's own board commands are
// refused while the chip is switched off, and the firmware reports the tags that answered one
// bracket group each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "air_responder.h"

namespace corvex::board {

class ProtocolResponder : public AirResponder {
 public:
  // The ISO control values from `firstIsoControl` to `lastIsoControl` select the protocol;
  // `codes` are its own board commands.
  ProtocolResponder(std::uint8_t firstIsoControl, std::uint8_t lastIsoControl,
                    std::vector<std::uint8_t> codes)
      : firstIsoControl_(firstIsoControl),
        lastIsoControl_(lastIsoControl),
        codes_(std::move(codes)) {}

  [[nodiscard]] std::vector<std::uint8_t> Codes() const final { return codes_; }
  [[nodiscard]] bool Hears(const ChipRegisters& registers) const final;

  // "[x06]" while the chip is switched off, else AnswerCommand's answer.
  Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params, BoardState& state) final;

 protected:
  // One of the protocol's own commands, with the chip switched on; `params` follow the code.
  virtual Reply AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                              BoardState& state) = 0;

  // "[A][B]..." with one group per answer, "[]" when none came.
  [[nodiscard]] static std::string AnswerGroups(const std::vector<std::string>& answers);

 private:
  std::uint8_t firstIsoControl_;
  std::uint8_t lastIsoControl_;
  std::vector<std::uint8_t> codes_;
};

}  // namespace corvex::board
