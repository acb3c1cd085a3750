// A register read's reply comes from the board: scanning it must never go wrong, whatever it
// holds, for any count asked for.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "registers/registers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how many values the scan expects.
  const int count = data[0] % (static_cast<int>(corvex::RegisterTable().size()) + 1);
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  corvex::RegisterTable table;
  corvex::ScanRegisterBlock(reply, count, table);
  return 0;
}
