/*
 * Answers the chip's register commands: Handle first checks that the chip is on, then picks a
 * helper or the inline single read, and any shape it does not expect falls through to the
 * bad-parameters reply. The helpers touch only the BoardState's ChipRegisters, so replies show the
 * registers as earlier writes and direct commands left them.
 */
#include "chip_commands.h"

#include "board_error.h"
#include "hex_text.h"

namespace corvex::board {
namespace {

constexpr std::string_view kDone = "[00]";
constexpr std::uint8_t kIrqFifoBit = 0x20;

Reply WriteRegisters(std::span<const std::uint8_t> pairs, ChipRegisters& registers) {
  // Addresses and values come in pairs, so an odd count such as three bytes is refused, and so is
  // an empty list.
  if (pairs.empty() || pairs.size() % 2 != 0) return ErrorReport(BoardError::kBadParameters);
  // Checked before anything is written, so a bad pair leaves the chip untouched.
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    // Only the range is checked here; a read-only address passes, and Write then leaves its value
    // as it was.
    if (pairs[i] >= ChipRegisters::kCount) return ErrorReport(BoardError::kBadParameters);
  }
  for (std::size_t i = 0; i < pairs.size(); i += 2) registers.Write(pairs[i], pairs[i + 1]);
  return std::string(kDone);
}

Reply ReadBlock(std::uint8_t count, std::uint8_t start, const ChipRegisters& registers) {
  // A zero count would give an empty reply, so it is refused; any count up to 255 is allowed, and
  // addresses past 0x1F read 0.
  if (count == 0) return ErrorReport(BoardError::kBadParameters);
  std::string reply;
  // Example: count 3 from 0x17 gives the first three ID bytes; count 3 from 0x16 gives register
  // 0x16, then the first ID byte (Read at 0x17), then register 0x18.
  for (unsigned i = 0; i < count; ++i) {
    // The ID register hands out the next ID byte on each read of a block that starts there.
    reply += BracketedByte(start == ChipRegisters::kChipId ? ChipRegisters::ChipIdByte(i)
                                                           : registers.Read(start + i));
  }
  return reply;
}

Reply DirectCommand(std::uint8_t command, ChipRegisters& registers) {
  if (command != ChipCommands::kResetFifo) return ErrorReport(BoardError::kBadParameters);
  // Mask 0xFF clears the whole FIFO status byte, and the FIFO bit of the IRQ status is dropped
  // too; SetBits skips IsWritable, so both read-only registers change.
  registers.SetBits(ChipRegisters::kFifoStatus, 0xFF, false);
  registers.SetBits(ChipRegisters::kIrqStatus, kIrqFifoBit, false);
  return std::string(kDone);
}

}  // namespace

std::vector<std::uint8_t> ChipCommands::Codes() const {
  return {kWrite, kRead, kReadBlock, kDirect};
}

Reply ChipCommands::Handle(std::uint8_t code, std::span<const std::uint8_t> params,
                           BoardState& state) {
  // Checked before the code, so while the chip is off even an unknown code answers chip-disabled.
  if (!state.chipEnabled) return ErrorReport(BoardError::kChipDisabled);
  ChipRegisters& registers = state.registers;
  switch (code) {
    case kWrite:
      return WriteRegisters(params, registers);
    case kRead:
      // A wrong parameter count breaks out to the shared bad-parameters reply below.
      if (params.size() != 1) break;
      return BracketedByte(registers.Read(params[0]));
    case kReadBlock:
      if (params.size() != 2) break;
      return ReadBlock(params[0], params[1], registers);
    case kDirect:
      if (params.size() != 1) break;
      return DirectCommand(params[0], registers);
    default:
      break;
  }
  return ErrorReport(BoardError::kBadParameters);
}

}  // namespace corvex::board
