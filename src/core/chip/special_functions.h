// The chip switches of the status panel (AGC, receive channel, chip enable, FIFO reset) and the
// helpers with which every Set Protocol and the register editor keep the panel's boxes in step.
#pragma once

#include <string_view>

namespace corvex {

// Board payloads of the switches.
inline constexpr std::string_view kAgcOnPayload = "F0FF";
inline constexpr std::string_view kAgcOffPayload = "F000";
inline constexpr std::string_view kMainChannelAmPayload = "F1FF";
inline constexpr std::string_view kMainChannelPmPayload = "F100";
inline constexpr std::string_view kChipEnablePayload = "0300";
inline constexpr std::string_view kResetFifoPayload = "150F";

// Set while the tag search scans; the switches are then left alone by Set Protocol.
int TagSearchRunningFlag();
void SetTagSearchRunningFlag(int running);

// AGC off and main channel AM, sent to the chip unless the tag search runs. Returns 1 when a
// send was refused (already reported), else 0.
int ResetSpecialFunctions();

// The panel's boxes show the chip's start state (AGC off, main channel AM); nothing is sent.
void ShowDefaultSpecialFunctions();

// The panel's boxes show what the chip status control register value (hexadecimal text)
// says: AGC on when bit 0x04 is set, main channel AM when bit 0x08 is clear. Text that is not
// hexadecimal changes nothing.
void ShowSpecialFunctionsFromRegister(std::string_view valueText);

// One exchange each; a refused send is reported by the link and ends the exchange.
void SwitchAgc(int on);
void SwitchMainChannelAm(int am);
void ResetFifo();

// Records the chip's state in the link's ChipEnabledFlag and switches the chip.
void SwitchChip(int enabled);

// Back to the start state: no tag search running.
void ResetSpecialFunctionsState();

}  // namespace corvex
