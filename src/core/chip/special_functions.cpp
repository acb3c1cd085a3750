/*
 * Sends the status panel's chip switches and keeps the panel's boxes in step with a register
 * value, holding a tag-search flag in file-local state. Each switch is one ExchangeCommand whose
 * reply is discarded, except SwitchChip, which sends in framed mode and reads the reply itself.
 * ResetSpecialFunctions checks the flag that the tag search sets through SetTagSearchRunningFlag.
 */
#include "chip/special_functions.h"

#include <string>

#include "link/hex_field.h"
#include "link/link.h"
#include "log/log.h"
#include "shell/shell.h"

namespace corvex {
namespace {

struct SpecialFunctionsState {
  int tagSearchRunning = 0;
};

SpecialFunctionsState specialFunctions;

// Sends one switch and reads its acknowledgement, which says nothing more.
int Exchange(std::string_view payload) {
  std::string reply;
  return ExchangeCommand(payload, reply);
}

}  // namespace

int TagSearchRunningFlag() { return specialFunctions.tagSearchRunning; }
void SetTagSearchRunningFlag(int running) { specialFunctions.tagSearchRunning = running; }

int ResetSpecialFunctions() {
  // While the tag search runs, nothing is sent and the result is 0, the same as success.
  if (specialFunctions.tagSearchRunning != 0) return 0;
  // AGC goes off first; when that send is refused, the channel switch is not tried.
  if (Exchange(kAgcOffPayload) != 0) return 1;
  return Exchange(kMainChannelAmPayload);
}

void ShowDefaultSpecialFunctions() { CurrentShell().ShowSpecialFunctions(0, 1); }

void ShowSpecialFunctionsFromRegister(std::string_view valueText) {
  const auto value = ParseHexNumber(valueText);
  if (!value) return;
  // 0x0C sets both bits and shows AGC on with main channel PM; 0x00 shows AGC off with AM.
  CurrentShell().ShowSpecialFunctions((*value & 0x04) != 0 ? 1 : 0, (*value & 0x08) == 0 ? 1 : 0);
}

void SwitchAgc(int on) { Exchange(on != 0 ? kAgcOnPayload : kAgcOffPayload); }

void SwitchMainChannelAm(int am) {
  Exchange(am != 0 ? kMainChannelAmPayload : kMainChannelPmPayload);
}

void ResetFifo() { Exchange(kResetFifoPayload); }

void SwitchChip(int enabled) {
  // The flag is set before sending, so it changes even when the send is refused.
  SetChipEnabledFlag(enabled != 0 ? 1 : 0);
  if (SendCommand(enabled != 0 ? kChipEnablePayload : kChipDisablePayload, kFramedMode) != 0) {
    return;
  }
  // The reply is read with kReplyCapacity as its limit and then dropped.
  LogMessage("read");
  std::string reply;
  ReadReply(reply, kReplyCapacity);
}

void ResetSpecialFunctionsState() { specialFunctions = SpecialFunctionsState{}; }

}  // namespace corvex
