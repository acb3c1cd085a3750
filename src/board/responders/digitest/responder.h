// The digital test board's side of the firmware. "CC" (a framed command) first answers
// "test ready: ..." and, asked again, the signal list "signals:A,B,,Y;" in request order. A
// packet (unframed: lines of '.' or ':' and hexadecimal digits, ended by ';') is answered with
// the same layout and length: a '.' line (pin types) as it came, a ':' line with the value of
// every slot as the circuit drives it. "$" ends the test and is answered with "$". Packet and
// "$" answers carry no line end, so a host's read ends by its count.
#pragma once

#include "command_handler.h"
#include "text_handler.h"

namespace corvex::board {

class DigitestCommand final : public CommandHandler {
 public:
  static constexpr std::uint8_t kCode = 0xCC;
  [[nodiscard]] std::vector<std::uint8_t> Codes() const override { return {kCode}; }
  Reply Handle(std::uint8_t code, std::span<const std::uint8_t> params, BoardState& state) override;
};

class DigitestPackets final : public TextHandler {
 public:
  [[nodiscard]] bool Accepts(std::string_view text) const override;
  [[nodiscard]] bool EndsLine() const override { return false; }
  // Each line is driven and answered as soon as it is whole, which the next line's start (or
  // the ';') shows: the answer can begin once the first line has come.
  [[nodiscard]] std::size_t CharsBeforeAnswer(std::string_view text) const override;
  Reply Handle(std::string_view text, BoardState& state) override;
};

}  // namespace corvex::board
