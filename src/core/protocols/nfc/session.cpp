/*
 * Turns each command of the page's NFC sequence into a CommandAdvance: the commands and fields
 * that open and close, and the command chosen next. ExecuteNfcCommand drives it, sending through
 * NfcExchange, reading found targets into NfcUidTable or NfcSelectionAnswer, then looking up
 * NfcSequenceStepAfter. A step's LinkChange is the only place this module sets NfcConnectedFlag,
 * apart from leaving NFC for FeliCa. The two Leave functions write register 00 back when another
 * page takes the chip.
 */
#include "protocols/nfc/session.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "chip/chip_set_up.h"
#include "link/link.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"

namespace corvex {
namespace {

using namespace nfc;

// The answer of a target that Select has selected.
constexpr std::string_view kSelectedAnswer = "20";

// Register 00 := 21 (ISO pages) or 01 (FeliCa).
constexpr std::string_view kIsoChipSetUp = "100021";
constexpr std::string_view kFeliCaChipSetUp = "100001";

// The NFCIP-1 commands, which only an activated link takes.
constexpr unsigned kLinkCommands =
    CommandBits({kAttribute, kWakeUp, kParameterSelection, kDataExchange, kDeselect, kRelease});

// All nine requests, so closing the mode leaves no radio open.
constexpr unsigned kAllCommands =
    CommandBits({kSdd, kSelect, kPolling, kAttribute, kWakeUp, kParameterSelection, kDataExchange,
                 kDeselect, kRelease});

// kNone keeps the flag as it is, so a data exchange or Wake Up never undoes what Connect set.
void ApplyLinkChange(LinkChange change) {
  if (change == LinkChange::kNone) return;
  SetNfcConnectedFlag(change == LinkChange::kActivated ? 1 : 0);
}

}  // namespace

// Passive is tested before speed, so active mode starts at Attribute at any bit rate; for example
// passive 1 with speed 2 (424 kbit/s) gives Polling, with its slots field opened.
CommandAdvance FirstNfcCommand(int passive, int speed) {
  if (passive == 0) return CommandAdvance{CommandBits({kAttribute}), 0, 0, 0, kAttribute};
  if (speed == 0) return CommandAdvance{CommandBits({kSdd}), 0, 0, 0, kSdd};
  return CommandAdvance{CommandBits({kPolling}), 0, kSlotsField, 0, kPolling};
}

CommandAdvance ClosedNfcCommands() {
  return CommandAdvance{0, kAllCommands, 0, kUidField | kSlotsField, -1};
}

// A target is checked before the command; max(-1, 0) turns "none chosen" into kSdd, while Polling,
// for example, stays chosen with nothing opened.
CommandAdvance NfcAdvancedToggled(bool advanced, int command) {
  if (!advanced) return CommandAdvance{0, CommandBits({kSelect}), 0, 0, -1};
  if (NfcParams().target != 0) return CommandAdvance{CommandBits({kSelect}), 0, 0, 0, kSelect};
  const int chosen = std::max(command, 0);
  unsigned open = 0;
  if (chosen == kSdd) open = CommandBits({kSdd});
  if (chosen == kDataExchange) open = CommandBits({kDataExchange, kDeselect});
  return CommandAdvance{open, 0, 0, 0, chosen};
}

CommandAdvance NfcLinkActivated() { return CommandAdvance{0, 0, kSendFields, 0, kDataExchange}; }

CommandAdvance NfcLinkEnded() { return CommandAdvance{0, kLinkCommands, 0, kSendFields, kSdd}; }

SequenceStep NfcSequenceStepAfter(int command, bool found) {
  switch (command) {
    // The UID field opens whether or not a target was found, and Select opens only when one was.
    case kSdd:
      return {CommandAdvance{found ? CommandBits({kSelect}) : 0, 0, kUidField, 0,
                             found ? kSelect : kSdd}};
    case kSelect:
      // A target not selected closes Select and sends the sequence back to SDD.
      if (!found) return {CommandAdvance{0, CommandBits({kSelect}), 0, 0, kSdd}};
      return {CommandAdvance{CommandBits({kAttribute}), CommandBits({kSelect, kSdd}), 0, 0,
                             kAttribute}};
    case kPolling:
      return {CommandAdvance{CommandBits({kAttribute}), 0, 0, 0, kAttribute}};
    // The link is active from here: the send fields open and the UID list closes.
    case kAttribute:
      return {CommandAdvance{CommandBits({kDataExchange, kDeselect}),
                             CommandBits({kPolling, kWakeUp, kRelease}), kSendFields, kUidField,
                             kDataExchange},
              LinkChange::kActivated};
    case kWakeUp:
      return {CommandAdvance{CommandBits({kAttribute, kParameterSelection, kDataExchange}),
                             CommandBits({kWakeUp, kDeselect, kRelease}), 0, 0, kDataExchange}};
    case kParameterSelection:
      return {CommandAdvance{CommandBits({kDataExchange, kRelease}),
                             CommandBits({kWakeUp, kParameterSelection, kDeselect}), 0, 0,
                             kDataExchange}};
    case kDataExchange:
      return {CommandAdvance{CommandBits({kDataExchange, kDeselect}),
                             CommandBits({kWakeUp, kParameterSelection, kRelease}), 0, 0,
                             kDataExchange}};
    // Deselect ends the link but leaves Wake Up and Release offered, Release chosen.
    case kDeselect:
      return {
          CommandAdvance{CommandBits({kWakeUp, kRelease}),
                         CommandBits({kAttribute, kParameterSelection, kDataExchange, kDeselect}),
                         0, 0, kRelease},
          LinkChange::kDeactivated};
    case kRelease:
      return {CommandAdvance{CommandBits({kSdd}), kLinkCommands, 0, 0, kSdd}};
    // An index outside the nine requests gives a default step with no link change.
    default:
      return {};
  }
}

bool NfcCommandExecutes(int command, bool advanced) { return advanced || command == kDataExchange; }

std::optional<SequenceStep> ExecuteNfcCommand(int command, bool advanced) {
  if (!NfcCommandExecutes(command, advanced)) return std::nullopt;
  std::string reply;
  // Without "Advanced" a successful data exchange still returns nothing: the sequence does not
  // move.
  if (NfcExchange(command, reply) != 0 || !advanced) return std::nullopt;

  // Starts true, so every command besides SDD, Polling and Select counts as having found its
  // target.
  bool found = true;
  bool targetsListed = false;
  if (command == kSdd || command == kPolling) {
    // The parse result is not checked here; the table left behind decides whether anything was
    // found.
    ParseNfcUidReply(command, reply);
    found = !NfcUidTable().empty();
    targetsListed = true;
  } else if (command == kSelect) {
    if (ParseNfcUidReply(command, reply) != 0) return std::nullopt;
    found = NfcSelectionAnswer() == kSelectedAnswer;
  }
  SequenceStep step = NfcSequenceStepAfter(command, found);
  step.targetsListed = targetsListed;
  ApplyLinkChange(step.link);
  return step;
}

bool NfcProtocolReady() {
  // The chip counts as ready only once set up and while no protocol change is pending.
  return NfcProtocolState() != kProtocolNotSet && ProtocolChangedFlag() == 0;
}

void LeaveNfcForIsoPage() {
  std::string reply;
  SendLeaveNfc();
  ExchangeCommand(kIsoChipSetUp, reply);
}

// No "00F" is sent; the connected flag is cleared here instead.
void LeaveNfcForFeliCa() {
  NoteChipSetUpChanged();
  SetNfcConnectedFlag(0);
  std::string reply;
  ExchangeCommand(kFeliCaChipSetUp, reply);
}

}  // namespace corvex
