// A scenario file is outside input to the board: any text must either be refused with a reason
// or give a board that serves a session of every protocol and the digital test board.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "board.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// What a host sends through a session: set-ups, inventories, reads and writes of each tag
// protocol, register reads, and the digital test board's greeting, signal list and a packet.
constexpr std::array kSession{
    "010A0003041001210000",
    "010C00030410002101000000",
    "010B000304140401000000",
    "010D0003041414011200000000",
    "010B0003041824200A0000",
    "011300030418242078563412000007E0050000",
    "011800030418222178563412000007E00544332211000000",
    "010E0003041824A2077812340000",
    "010A0003041001090000",
    "0109000304A0010000",
    "010D000304A211223344440000",
    "0111000304A204A1B29FC3D4E5F6040000",
    "010A00030410010C0000",
    "0109000304B0040000",
    "0111000304181D11223344686801000000",
    "010A00030410011A0000",
    "010900030444030000",
    "011500030418000601020304050607080109000000",
    "010900030403FF0000",
    "010C00030410002101130000",
    "010B000304340050000000",
    "010E00030418001a1A2B3C4D0000",
    "011300030418002a1A2B3C4D01DEADBEEF0000",
    "010C00030410002101140000",
    "010900030454010000",
    "01190003041800023005FB63AC1F3681EC880468A1B2C30000",
    "CC",
    "CC",
    ".EFC:001002:000001;",
    "$",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvex::board::Board;
  using corvex::board::BoardSetup;
  using corvex::board::Scenario;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Scenario scenario;
  std::string error;
  if (scenario.Parse(text, error) != 0) {
    Check(!error.empty());
    return 0;
  }
  BoardSetup setup;
  setup.scenario = std::move(scenario);
  Board board{std::move(setup)};
  corvex::board::TimePoint now{};
  for (const std::string_view request : kSession) {
    board.Receive(request, now);
    now += std::chrono::milliseconds(20);
    board.Tick(now);
    board.TakeOutput(now);
  }
  now += std::chrono::seconds(1);
  board.Tick(now);
  board.TakeOutput(now);
  return 0;
}
