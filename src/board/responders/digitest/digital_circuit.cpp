/*
 * Simulates a small digital circuit over numbered signal slots. A slot with an Output is driven,
 * and a named slot without one is an input. Step turns one set of input bits into the values of
 * every slot. Outputs are computed from this step's inputs only, never from other outputs.
 * Counters count rising input edges, and delays read earlier inputs from history_. Stuck-at masks
 * force slots in both the inputs and the result.
 */
#include "responders/digitest/digital_circuit.h"

namespace corvex::board {
namespace {

bool BitOf(DigitalCircuit::Bits bits, std::size_t slot) { return ((bits >> slot) & 1U) != 0; }

}  // namespace

void DigitalCircuit::SetSignals(std::vector<std::string> signals) {
  signals_ = std::move(signals);
  outputs_.assign(signals_.size(), std::nullopt);
  counts_.assign(signals_.size(), 0);
  Restart();
}

void DigitalCircuit::SetOutput(std::size_t slot, Output output) {
  if (output.function == Function::kDelay) {
    // history_ keeps as many past input sets as the longest delay needs.
    historyLength_ = std::max(historyLength_, static_cast<std::size_t>(output.delay));
  }
  outputs_[slot] = std::move(output);
}

void DigitalCircuit::SetStuckAt(std::size_t slot, bool value) {
  stuckMask_ |= Bits{1} << slot;
  if (value) stuckValue_ |= Bits{1} << slot;
}

bool DigitalCircuit::Drive(const Output& output, Bits inputs) const {
  const auto input = [&](std::size_t i) { return BitOf(inputs, output.sources[i]); };
  switch (output.function) {
    case Function::kCopy:
      return input(0);
    case Function::kInvert:
      return !input(0);
    case Function::kAnd:
    case Function::kOr:
    case Function::kXor: {
      bool value = input(0);
      for (std::size_t i = 1; i < output.sources.size(); ++i) {
        if (output.function == Function::kAnd) value = value && input(i);
        if (output.function == Function::kOr) value = value || input(i);
        if (output.function == Function::kXor) value = value != input(i);
      }
      return value;
    }
    case Function::kCounter:
      return ((counts_[output.sources[0]] >> output.counterBit) & 1U) != 0;
    case Function::kDelay: {
      const auto back = static_cast<std::size_t>(output.delay);
      // history_[0] holds the previous Step's inputs, since Step records inputs only after
      // driving, so delay 1 echoes the last step. Until enough steps have run, the output is
      // false.
      return back <= history_.size() && BitOf(history_[back - 1], output.sources[0]);
    }
  }
  return false;
}

DigitalCircuit::Bits DigitalCircuit::Step(Bits inputs) {
  Bits inputSlots = 0;
  for (std::size_t slot = 0; slot < signals_.size(); ++slot) {
    if (!signals_[slot].empty() && !outputs_[slot]) inputSlots |= Bits{1} << slot;
  }
  inputs &= inputSlots;
  // Stuck values replace inputs only on input slots, so a stuck output slot does not change what
  // its gates read.
  inputs = (inputs & ~stuckMask_) | (stuckValue_ & stuckMask_ & inputSlots);
  for (std::size_t slot = 0; slot < signals_.size(); ++slot) {
    // A slot is counted when it goes from 0 to 1 between steps.
    if (BitOf(inputs, slot) && !BitOf(previousInputs_, slot)) ++counts_[slot];
  }
  Bits values = inputs;
  for (std::size_t slot = 0; slot < signals_.size(); ++slot) {
    if (outputs_[slot] && Drive(*outputs_[slot], inputs)) values |= Bits{1} << slot;
  }
  // Here every stuck slot is forced, outputs included.
  values = (values & ~stuckMask_) | (stuckValue_ & stuckMask_);
  previousInputs_ = inputs;
  if (historyLength_ > 0) {
    history_.push_front(inputs);
    if (history_.size() > historyLength_) history_.pop_back();
  }
  return values;
}

void DigitalCircuit::Restart() {
  // Stuck bits, signals and outputs are kept; only history, previous inputs and counts are
  // cleared.
  history_.clear();
  previousInputs_ = 0;
  counts_.assign(signals_.size(), 0);
}

}  // namespace corvex::board
