// Whatever a host writes must never bring the virtual board down: feed it in arbitrary pieces
// at arbitrary times and let it answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "board.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvex::board::Board;
  using corvex::board::BoardSetup;
  // Built once: parsing the default field is not what is being fuzzed.
  static const corvex::board::Scenario field = corvex::board::Scenario::Default();
  BoardSetup setup;
  setup.scenario = field;
  Board board{std::move(setup)};
  corvex::board::TimePoint now{};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    // The first byte of each piece says how long the piece is and how long the line rested.
    const auto control = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    const std::size_t length = std::min<std::size_t>(input.size(), control % 64 + 1);
    board.Receive(input.substr(0, length), now);
    input.remove_prefix(length);
    now += std::chrono::milliseconds(control / 64 * 4);
    board.Tick(now);
    board.TakeOutput(now);
  }
  now += std::chrono::seconds(1);
  board.Tick(now);
  board.TakeOutput(now);
  return 0;
}
