#include "board_commands.h"

#include "board_error.h"

namespace corvex::board {
namespace {

constexpr std::string_view kBoardName = "MXD5230 EVM ";
constexpr std::string_view kDone = "[00]";
constexpr std::uint8_t kOn = 0xFF;
constexpr std::uint8_t kOff = 0x00;

// Codes 0A to 0C are commands a host fires and forgets: it never reads an answer to them.
constexpr std::uint8_t kFirstSilent = 0x0A;
constexpr std::uint8_t kLastSilent = 0x0C;

bool IsSilent(std::uint8_t code) { return code >= kFirstSilent && code <= kLastSilent; }

Reply SetEcho(BoardState& state, bool on) {
  state.echo = on;
  return std::string(kDone);
}

// The status panel's switches are bits of the chip status control register.
Reply SwitchStatusBit(BoardState& state, std::uint8_t bit, std::uint8_t setting, bool setWhenOn) {
  if (setting != kOn && setting != kOff) return ErrorReport(BoardError::kBadParameters);
  if (!state.chipEnabled) return ErrorReport(BoardError::kChipDisabled);
  state.registers.SetBits(ChipRegisters::kChipStatusControl, bit, (setting == kOn) == setWhenOn);
  return std::string(kDone);
}

Reply SwitchChipPower(BoardState& state, std::uint8_t setting) {
  // "0300" enables the chip and "03FF" disables it.
  if (setting != kOn && setting != kOff) return ErrorReport(BoardError::kBadParameters);
  const bool enable = setting == kOff;
  // Power returning to the chip resets its registers.
  if (enable && !state.chipEnabled) state.registers.PowerOn();
  state.chipEnabled = enable;
  return std::string(kDone);
}

}  // namespace

std::vector<std::uint8_t> BoardCommands::Codes() const {
  std::vector<std::uint8_t> codes = {kIdentify, kVersion, kEchoOrAgc, kEchoOrChannel, kChipPower};
  for (unsigned code = kFirstSilent; code <= kLastSilent; ++code) {
    codes.push_back(static_cast<std::uint8_t>(code));
  }
  return codes;
}

Reply BoardCommands::Handle(std::uint8_t code, std::span<const std::uint8_t> params,
                            BoardState& state) {
  if (IsSilent(code)) return std::nullopt;
  if (params.empty()) {
    switch (code) {
      case kIdentify:
        return std::string(kBoardName) + state.firmwareVersion;
      case kVersion:
        return state.firmwareVersion;
      case kEchoOrAgc:
        return SetEcho(state, false);
      case kEchoOrChannel:
        return SetEcho(state, true);
      default:
        return ErrorReport(BoardError::kBadParameters);
    }
  }
  if (params.size() != 1) return ErrorReport(BoardError::kBadParameters);
  switch (code) {
    case kEchoOrAgc:
      return SwitchStatusBit(state, ChipRegisters::kAgcBit, params[0], true);
    case kEchoOrChannel:
      // "F1FF" selects the main channel (AM), which is the bit clear.
      return SwitchStatusBit(state, ChipRegisters::kPmChannelBit, params[0], false);
    case kChipPower:
      return SwitchChipPower(state, params[0]);
    default:
      return ErrorReport(BoardError::kBadParameters);
  }
}

}  // namespace corvex::board
