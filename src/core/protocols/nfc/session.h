// The initiator's command sequence as the NFC-PP page runs it: the command each mode starts
// with, where each command of the step-by-step ("Advanced") sequence leads, what opens and closes
// when the link starts or ends, and the steps that take the chip out of NFC when another page is
// shown. The module owns the flow; the page maps the command and field bits to its controls.
#pragma once

#include <optional>

#include "protocols/command_table.h"

namespace corvex {

namespace nfc {

// The page's entries that the sequence opens and closes besides the command radios.
enum Field : unsigned {
  kUidField = 1U << 0,    // the targets found, one of which Select addresses
  kSlotsField = 1U << 1,  // Polling's number of slots
  kSendFields = 1U << 2,  // what goes to an activated target: the data text and a file
};

enum class LinkChange { kNone, kActivated, kDeactivated };

// What one command of the sequence leads to.
struct SequenceStep {
  CommandAdvance advance;
  LinkChange link = LinkChange::kNone;
  bool targetsListed = false;  // NfcUidTable holds what the command found

  friend bool operator==(const SequenceStep&, const SequenceStep&) = default;
};

}  // namespace nfc

// The command an initiator starts with: Attribute in active mode, SDD at 106 kbit/s passive,
// Polling (with its number of slots) at 212 and 424 kbit/s passive.
CommandAdvance FirstNfcCommand(int passive, int speed);

// Every command, the UID list and the number of slots closed: the mode is changing.
CommandAdvance ClosedNfcCommands();

// "Advanced" ticked or cleared with `command` chosen. Cleared, Select closes. Ticked, a target
// set up by Set Protocol is offered Select; an initiator keeps its command (SDD when none is
// chosen), and SDD or the data exchange (with Deselect) opens when it is the one.
CommandAdvance NfcAdvancedToggled(bool advanced, int command);

// Connect has activated a target: the data exchange is offered, with what it sends.
CommandAdvance NfcLinkActivated();

// The link is over: its commands and what goes over it close, and SDD is offered.
CommandAdvance NfcLinkEnded();

// Where `command` leads once it has run; `found` tells whether SDD or Polling found a target, or
// Select's answer says the target is selected ("20").
nfc::SequenceStep NfcSequenceStepAfter(int command, bool found);

// Whether Execute runs `command`: any with "Advanced", else only the data exchange, the link
// being Connect's.
bool NfcCommandExecutes(int command, bool advanced);

// Execute of `command`, which NfcCommandExecutes allows, with NfcParams as they stand: sends it
// and, with "Advanced", reads what it found and moves the link state on (NfcConnectedFlag). The
// step that follows, or nothing: without "Advanced", when the command failed (already reported
// or logged) or when Select's answer cannot be read.
std::optional<nfc::SequenceStep> ExecuteNfcCommand(int command, bool advanced);

// Whether the chip is set up for NFC as the parameters last asked, so that Connect can go ahead
// without Set Protocol.
bool NfcProtocolReady();

// An ISO page takes over: the chip leaves NFC ("00F", which ends any link) and register 00 is
// written back for ISO use.
void LeaveNfcForIsoPage();

// The FeliCa page takes over: the chip is set up for FeliCa, so no data exchange reaches a
// target from here on.
void LeaveNfcForFeliCa();

}  // namespace corvex
