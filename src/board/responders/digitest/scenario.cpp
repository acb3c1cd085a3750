/*
 * Turns the "digitest" object of a scenario into a DigitalCircuit, reporting the first problem
 * through Fail with the path of the offending value. The signal list is read first. Every output
 * key is then marked in Names, so that ParseOutput, reading each function, can refuse an output
 * used as a source whatever the order of the keys. The circuit is built in a local copy and moved
 * into the caller's only when every part has passed, so a failed parse leaves the caller's circuit
 * untouched.
 */
#include "responders/digitest/scenario.h"

#include <algorithm>
#include <array>
#include <optional>

namespace corvex::board {
namespace {

using namespace scenario_json;

constexpr std::string_view kWhere = "digitest";
// Rising edges are counted in 32 bits, so bit 31 is the highest a counter output can show.
constexpr int kMaxCounterBit = 31;
constexpr int kMaxDelay = 1000;

// Signal lookup during parsing: signals refers to ParseDigitalCircuit's local list, which outlives
// it, and isOutput holds one flag per slot.
struct Names {
  const std::vector<std::string>& signals;
  std::vector<bool> isOutput;

  [[nodiscard]] std::optional<std::size_t> Slot(std::string_view name) const {
    const auto found = std::find(signals.begin(), signals.end(), name);
    // An empty name marks an unused slot, so it never matches, even though the list may hold
    // several empty names.
    if (name.empty() || found == signals.end()) return std::nullopt;
    return static_cast<std::size_t>(found - signals.begin());
  }
};

std::optional<std::size_t> InputSlot(const Json& value, std::string_view where, const Names& names,
                                     std::string& error) {
  const auto* name = value.get_ptr<const std::string*>();
  if (name == nullptr) {
    Fail(error, where, "expected a signal name");
    return std::nullopt;
  }
  const auto slot = names.Slot(*name);
  if (!slot) {
    Fail(error, where, Quoted(*name) + " is not one of the signals");
  } else if (names.isOutput[*slot]) {
    Fail(error, where, Quoted(*name) + " is an output; functions take inputs");
    return std::nullopt;
  }
  return slot;
}

std::optional<DigitalCircuit::Output> ParseOutput(const Json& object, std::string_view where,
                                                  const Names& names, std::string& error) {
  using Function = DigitalCircuit::Function;
  struct FunctionKey {
    std::string_view key;
    Function function;
  };
  static constexpr auto kFunctions = std::to_array<FunctionKey>({{"copy", Function::kCopy},
                                                                 {"not", Function::kInvert},
                                                                 {"and", Function::kAnd},
                                                                 {"or", Function::kOr},
                                                                 {"xor", Function::kXor},
                                                                 {"counter", Function::kCounter},
                                                                 {"delay", Function::kDelay}});
  if (!object.is_object()) {
    Fail(error, where, "expected an object");
    return std::nullopt;
  }
  // The first function in kFunctions that the object holds as a key decides the output's kind,
  // searched in the table's order.
  const auto entry =
      std::ranges::find_if(kFunctions, [&](const auto& f) { return object.contains(f.key); });
  if (entry == kFunctions.end()) {
    Fail(error, where,
         "expected one of \"copy\", \"not\", \"and\", \"or\", \"xor\", "
         "\"counter\", \"delay\"");
    return std::nullopt;
  }
  DigitalCircuit::Output output;
  output.function = entry->function;
  const std::string sourceWhere = Member(where, entry->key);
  // The key is known to be present from the search above.
  const Json& source = object[std::string(entry->key)];
  switch (entry->function) {
    case Function::kAnd:
    case Function::kOr:
    case Function::kXor: {
      if (!CheckKeys(object, where, {{entry->key, true}}, error)) return std::nullopt;
      // And, or and xor take a list of at least two names, so {"and": ["A"]} fails here; each name
      // is checked and kept in list order.
      if (!source.is_array() || source.size() < 2) {
        Fail(error, sourceWhere, "expected a list of two or more inputs");
        return std::nullopt;
      }
      for (std::size_t i = 0; i < source.size(); ++i) {
        const auto slot = InputSlot(source[i], Element(sourceWhere, i), names, error);
        if (!slot) return std::nullopt;
        output.sources.push_back(*slot);
      }
      return output;
    }
    case Function::kCounter:
    case Function::kDelay: {
      // Counter takes a bit from 0 to 31 and delay a number of patterns from 1 to 1000; both keep
      // a single source name, which is read after the switch.
      const bool counter = entry->function == Function::kCounter;
      const std::string_view numberKey = counter ? "bit" : "patterns";
      if (!CheckKeys(object, where, {{entry->key, true}, {numberKey, true}}, error)) {
        return std::nullopt;
      }
      const auto number = WholeNumber(object[std::string(numberKey)], Member(where, numberKey),
                                      counter ? 0 : 1, counter ? kMaxCounterBit : kMaxDelay, error);
      if (!number) return std::nullopt;
      (counter ? output.counterBit : output.delay) = *number;
      break;
    }
    default:
      if (!CheckKeys(object, where, {{entry->key, true}}, error)) return std::nullopt;
      break;
  }
  // Copy, not, counter and delay reach this point, and each takes a single name as its source.
  const auto slot = InputSlot(source, sourceWhere, names, error);
  if (!slot) return std::nullopt;
  output.sources.push_back(*slot);
  return output;
}

bool ParseSignals(const Json& value, std::vector<std::string>& signals, std::string& error) {
  const std::string where = Member(kWhere, "signals");
  // 1 to 64 names, the most a 64-bit Bits word can hold at one bit per slot.
  if (!value.is_array() || value.empty() || value.size() > DigitalCircuit::kMaxSignals) {
    return Fail(error, where, "expected a list of 1 to 64 signal names");
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto* name = value[i].get_ptr<const std::string*>();
    const std::string place = Element(where, i);
    if (name == nullptr) return Fail(error, place, "expected a signal name (\"\" for none)");
    // Commas, semicolons and colons frame the "signals:A,B;" list and the packets, so names may
    // not hold them.
    if (name->find_first_of(",;: \t\r\n") != std::string::npos) {
      return Fail(error, place, "a name holds no blank, ',', ';' or ':'");
    }
    // Empty names may repeat, since every unused slot is ""; named signals must be unique.
    if (!name->empty() && std::find(signals.begin(), signals.end(), *name) != signals.end()) {
      return Fail(error, place, Quoted(*name) + " twice");
    }
    signals.push_back(*name);
  }
  return true;
}

}  // namespace

bool ParseDigitalCircuit(const Json& object, DigitalCircuit& circuit, std::string& error) {
  if (!CheckKeys(object, kWhere, {{"signals", true}, {"outputs", false}, {"stuck_at", false}},
                 error)) {
    return false;
  }
  std::vector<std::string> signals;
  if (!ParseSignals(object["signals"], signals, error)) return false;
  // isOutput starts all false and is filled in by the first pass over the outputs below.
  Names names{signals, std::vector<bool>(signals.size(), false)};
  const Json none = Json::object();
  // Without "outputs" both loops run over an empty object, and every named signal is an input.
  const Json& outputs = object.contains("outputs") ? object["outputs"] : none;
  const std::string outputsWhere = Member(kWhere, "outputs");
  if (!outputs.is_object()) return Fail(error, outputsWhere, "expected an object");
  // First pass: every output is marked before any function is read, so a source naming an output
  // that comes later in the object is still refused.
  for (const auto& item : outputs.items()) {
    const auto slot = names.Slot(item.key());
    if (!slot) return Fail(error, outputsWhere, Quoted(item.key()) + " is not one of the signals");
    names.isOutput[*slot] = true;
  }
  DigitalCircuit parsed;
  // The signals are set before any output or fault refers to their slots.
  parsed.SetSignals(signals);
  for (const auto& item : outputs.items()) {
    auto output = ParseOutput(item.value(), Member(outputsWhere, item.key()), names, error);
    if (!output) return false;
    // The slot cannot be empty here, because the first pass already found every key.
    parsed.SetOutput(*names.Slot(item.key()), std::move(*output));
  }
  if (object.contains("stuck_at")) {
    const std::string stuckWhere = Member(kWhere, "stuck_at");
    if (!object["stuck_at"].is_object()) return Fail(error, stuckWhere, "expected an object");
    for (const auto& item : object["stuck_at"].items()) {
      const auto slot = names.Slot(item.key());
      if (!slot) return Fail(error, stuckWhere, Quoted(item.key()) + " is not one of the signals");
      // Each fault is 0 or 1 and may sit on any named signal, input or output.
      const auto value = WholeNumber(item.value(), Member(stuckWhere, item.key()), 0, 1, error);
      if (!value) return false;
      parsed.SetStuckAt(*slot, *value != 0);
    }
  }
  circuit = std::move(parsed);
  return true;
}

}  // namespace corvex::board
