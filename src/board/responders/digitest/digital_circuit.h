// The digital test board behind the evaluation board: a small circuit that takes each pattern's
// input bits and drives its outputs. Signals sit in the order the board requests them from a
// host (an empty name is an unused slot); every named signal that no output function drives is
// an input.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace corvex::board {

class DigitalCircuit {
 public:
  static constexpr std::size_t kMaxSignals = 64;
  using Bits = std::uint64_t;  // slot i in bit i

  enum class Function { kCopy, kInvert, kAnd, kOr, kXor, kCounter, kDelay };

  struct Output {
    Function function = Function::kCopy;
    std::vector<std::size_t> sources;  // input slots
    int counterBit = 0;                // kCounter: the bit of the count of rising edges
    int delay = 0;                     // kDelay: patterns
  };

  [[nodiscard]] bool Present() const { return !signals_.empty(); }
  [[nodiscard]] const std::vector<std::string>& Signals() const { return signals_; }

  // Set-up, as a scenario describes the board (checked there).
  void SetSignals(std::vector<std::string> signals);
  void SetOutput(std::size_t slot, Output output);
  void SetStuckAt(std::size_t slot, bool value);

  // One pattern: the inputs as given, every output as the circuit drives it, unused slots 0,
  // stuck-at faults over everything.
  Bits Step(Bits inputs);

  // A test ended ("$"): counters and delay lines start again from 0.
  void Restart();

 private:
  [[nodiscard]] bool Drive(const Output& output, Bits inputs) const;

  std::vector<std::string> signals_;
  std::vector<std::optional<Output>> outputs_;
  Bits stuckMask_ = 0;
  Bits stuckValue_ = 0;
  // Inputs of earlier patterns, newest first, as long as the longest delay.
  std::deque<Bits> history_;
  std::size_t historyLength_ = 0;
  Bits previousInputs_ = 0;
  std::vector<std::uint32_t> counts_;  // rising edges per slot
};

}  // namespace corvex::board
