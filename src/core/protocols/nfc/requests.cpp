/*
 * Holds the NFC module's single state (parameters, found targets, Select answer, protocol and link
 * flags, packet counter, CID cycle) and turns request indices into board payloads. BuildNfcPayload
 * works only on its arguments; NfcExchange takes the stored state, passes the protocol gate,
 * builds the payload, uses up a packet number for data exchanges and sends. SDD, Select and
 * Polling go out as one board exchange, the NFCIP-1 frames as a framed send followed by
 * ReadNfcAck. SetNfcProtocol must run first: it writes the chip's NFC mode and sets the state that
 * NfcExchange gives to PassProtocolGate.
 */
#include "protocols/nfc/requests.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <utility>

#include "chip/chip_set_up.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "log/log.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

using namespace nfc;
using iso14443a::UidEntry;

// The board's own searches, then its NFC frame command and the NFCIP-1 request codes.
constexpr std::string_view kSddPayload = "A001";
constexpr std::string_view kSelectCommand = "A2";
constexpr std::string_view kPollingCommand = "44";
constexpr std::string_view kFrameCommand = "D4";
// Held after "D4" until WithLength knows the frame size; a frame not passed through WithLength
// keeps it.
constexpr std::string_view kLengthPlaceholder = "00";
constexpr std::string_view kAttributeRequest = "D400";
constexpr std::string_view kWakeUpRequest = "D402";
constexpr std::string_view kParameterSelectionRequest = "D404";
constexpr std::string_view kDataExchangeRequest = "D416";
constexpr std::string_view kDeselectRequest = "D408";
constexpr std::string_view kReleaseRequest = "D40A";
constexpr std::string_view kAttributeTail = "04";
// BS and BR of Attribute: the bit rate texts either keep the normal rate or ask for more.
constexpr std::string_view kNormalBitRate = "normal";
constexpr std::string_view kNormalBitRateCode = "00";
constexpr std::string_view kOtherBitRateCode = "08";

// Set-up: the chip's serial mode off, then register 00 := 21 and register 01 := the NFC mode.
constexpr std::string_view kSerialModeOff = "00F";
constexpr std::string_view kNfcModeWrite = "10002101";
constexpr char kTargetModeDigit = '2';
constexpr char kInitiatorModeDigit = '3';
constexpr std::string_view kPassiveRateDigits = "123";
constexpr std::string_view kActiveRateDigits = "9AB";
// SetNfcProtocol appends the CID of NfcParams to this text.
constexpr std::string_view kTargetSetUp = "D40DD40C";  // + the CID
constexpr std::string_view kPassiveInitiatorSetUp = "D403D4F0";
constexpr std::string_view kActiveInitiatorSetUp = "D403D4F1";

// ReadNfcAck asks ReadReply for at most this many characters each time.
constexpr std::size_t kAckPieceLength = 4;

// How many identifiers GenerateCid makes before its counter starts again.
constexpr int kCidGenerations = 4;

// All module state in one struct, so ResetNfcState restores every field by assigning a fresh
// State.
struct State {
  NfcParameterBlock params;
  std::vector<UidEntry> uids;
  std::string selectionAnswer;
  // kProtocolNotSet until SetNfcProtocol succeeds and writes 1.
  int protocolState = kProtocolNotSet;
  int connected = 0;
  int transmitting = 0;
  // Runs 0, 1, 2, 3 and then 0 again; see AdvanceNfcPacketCounter.
  int packetCounter = 0;
  int cidGeneration = 0;
};

// Created on the first call, so any function here may run first.
State& ModuleState() {
  static State state;
  return state;
}

// LEN: the bytes from itself to the end, written over the placeholder after "D4".
std::string WithLength(std::string payload) {
  // Example: packet 1 with data digits "ABCD" gives "D400D416010004ABCD", 18 digits or 9 bytes;
  // LEN leaves out the "D4" byte, so 8 is written and the frame becomes "D408D416010004ABCD".
  const std::string length = FormatText("%2.2X", static_cast<unsigned>(payload.size() / 2 - 1));
  payload.replace(kFrameCommand.size(), length.size(), length);
  return payload;
}

// Gives "D4", the placeholder and the request code; the finished text must still go through
// WithLength.
PayloadBuilder NfcipRequest(std::string_view request) {
  PayloadBuilder payload(kFrameCommand);
  payload.Add(kLengthPlaceholder).Add(request);
  return payload;
}

std::string_view BitRateCode(std::string_view bitRateText) {
  // Any text other than exactly "normal" asks for the other rate code.
  return bitRateText == kNormalBitRate ? kNormalBitRateCode : kOtherBitRateCode;
}

// Empty data or data over kMaxDataLength bytes is shown and nothing is built; the length field is
// the digit count, twice the byte count, so two data bytes give "0004".
std::optional<std::string> DataExchange(const NfcParameterBlock& params, int packetNumber) {
  if (params.data.empty()) {
    ShowError(kShortDataMessage);
    return std::nullopt;
  }
  if (params.data.size() > kMaxDataLength) {
    ShowError(FormatText(kLongDataMessage, static_cast<int>(kMaxDataLength)));
    return std::nullopt;
  }
  const std::string digits = BytesToHex(params.data);
  return DataExchangePayload(static_cast<unsigned>(packetNumber),
                             static_cast<unsigned>(digits.size()), digits);
}

std::optional<std::string> WithDid(PayloadBuilder& payload, const NfcParameterBlock& params) {
  // DID is always the last field; the length is written only when every field check passed.
  payload.Field(2, params.did, kDidFieldName);
  const auto built = payload.Finish();
  if (!built) return std::nullopt;
  return WithLength(*built);
}

std::string SetUpPayload(const NfcParameterBlock& params) {
  std::string payload(kNfcModeWrite);
  payload += params.target != 0 ? kTargetModeDigit : kInitiatorModeDigit;
  const std::string_view rates = params.passive != 0 ? kPassiveRateDigits : kActiveRateDigits;
  // Speed is clamped to 0..2 so it always names one of the three rate digits; for example an
  // initiator, passive, speed 1 gives "10002101" + "3" + "2".
  payload += rates[static_cast<std::size_t>(std::clamp(params.speed, 0, 2))];
  return payload;
}

}  // namespace

// Writes lengthField as given, without comparing it to the digits it precedes.
std::string nfc::DataExchangePayload(unsigned packetNumber, unsigned lengthField,
                                     std::string_view dataDigits) {
  std::string payload(kFrameCommand);
  payload += kLengthPlaceholder;
  payload += kDataExchangeRequest;
  payload += FormatText("%2.2X", packetNumber);
  payload += FormatText("%4.4X", lengthField);
  payload += dataDigits;
  return WithLength(std::move(payload));
}

NfcParameterBlock& NfcParams() { return ModuleState().params; }

int NfcProtocolState() { return ModuleState().protocolState; }

int NfcConnectedFlag() { return ModuleState().connected; }
void SetNfcConnectedFlag(int connected) { ModuleState().connected = connected; }
int NfcTransmittingFlag() { return ModuleState().transmitting; }
void SetNfcTransmittingFlag(int transmitting) { ModuleState().transmitting = transmitting; }

int NfcPacketCounter() { return ModuleState().packetCounter; }

// Returns the number to use now and steps the counter, so numbers go 0, 1, 2, 3, 0.
int AdvanceNfcPacketCounter() {
  State& state = ModuleState();
  const int current = state.packetCounter;
  state.packetCounter = (current + 1) % 4;
  return current;
}

const std::vector<UidEntry>& NfcUidTable() { return ModuleState().uids; }

void SetNfcUidTable(std::vector<UidEntry> entries) {
  // Only the first kMaxUids entries are kept, in the given order.
  if (entries.size() > kMaxUids) entries.resize(kMaxUids);
  ModuleState().uids = std::move(entries);
}

const std::string& NfcSelectionAnswer() { return ModuleState().selectionAnswer; }

void SetNfcSelectionAnswer(std::string answer) {
  ModuleState().selectionAnswer = std::move(answer);
}

std::optional<std::string> BuildNfcPayload(int index, const NfcParameterBlock& params,
                                           const std::vector<UidEntry>& uids, int packetNumber) {
  switch (index) {
    case kSdd:
      return std::string(kSddPayload);
    case kSelect: {
      PayloadBuilder payload(kSelectCommand);
      // params.uid is compared with each entry's display text, and the raw form of the match is
      // what goes to the board.
      const auto entry = std::ranges::find(uids, params.uid, &UidEntry::display);
      if (entry == uids.end()) {
        ShowError(kInvalidUidMessage);
        payload.Fail();
      } else {
        payload.Add(entry->raw);
      }
      return payload.Finish();
    }
    case kPolling: {
      PayloadBuilder payload(kPollingCommand);
      payload.Field(2, params.numberOfSlots, kSlotsFieldName);
      return payload.Finish();
    }
    case kAttribute: {
      PayloadBuilder payload = NfcipRequest(kAttributeRequest);
      payload.Field(20, params.cid, kCidFieldName).Field(2, params.did, kDidFieldName);
      payload.Add(BitRateCode(params.sendBitRate))
          .Add(BitRateCode(params.receiveBitRate))
          .Add(kAttributeTail);
      // Failed CID or DID checks stop the frame here, before any length is written.
      const auto built = payload.Finish();
      if (!built) return std::nullopt;
      return WithLength(*built);
    }
    case kWakeUp: {
      PayloadBuilder payload = NfcipRequest(kWakeUpRequest);
      payload.Field(20, params.cid, kCidFieldName);
      return WithDid(payload, params);
    }
    case kParameterSelection: {
      PayloadBuilder payload = NfcipRequest(kParameterSelectionRequest);
      return WithDid(payload, params);
    }
    case kDataExchange:
      return DataExchange(params, packetNumber);
    case kDeselect: {
      PayloadBuilder payload = NfcipRequest(kDeselectRequest);
      return WithDid(payload, params);
    }
    case kRelease: {
      PayloadBuilder payload = NfcipRequest(kReleaseRequest);
      return WithDid(payload, params);
    }
    default:
      // An unknown index yields nothing, without a message.
      return std::nullopt;
  }
}

void SendLeaveNfc() {
  // The chip set-up is marked changed before the mode is left.
  NoteChipSetUpChanged();
  // The board answers nothing to it: waiting for a reply of up to kReplyCapacity characters
  // would freeze the program for its whole time-out. Whatever a board does answer is read with
  // the next command's reply.
  SendCommand(kSerialModeOff, kUnframedMode);
  // The board has ended the link; the page must not go on showing it.
  ModuleState().connected = 0;
}

int SetNfcProtocol() {
  State& state = ModuleState();
  // The active flag is set first and stays set even if the mode write below fails.
  SetNfcProtocolActiveFlag(1);
  std::string reply;
  SendLeaveNfc();
  // A failed mode write returns 1 before the protocol is marked set, so the gate stays closed.
  if (ExchangeCommand(SetUpPayload(state.params), reply) != 0) return 1;
  if (state.params.target != 0) {
    ExchangeCommand(std::string(kTargetSetUp) + state.params.cid, reply);
  } else {
    portSetReadMode();
    portShowFrames();
    ExchangeCommand(state.params.passive != 0 ? kPassiveInitiatorSetUp : kActiveInitiatorSetUp,
                    reply);
  }
  // Opens the gate for NfcExchange; the target or initiator exchange above does not change this
  // result.
  state.protocolState = 1;
  SetProtocolChangedFlag(0);
  return 0;
}

int NfcExchange(int index, std::string& reply) {
  State& state = ModuleState();
  if (!PassProtocolGate(state.protocolState)) return 1;
  // Only a data exchange that is built uses up its packet number.
  const bool dataExchange = index == kDataExchange;
  // The number is read before building but used up only after a payload is built, so a failed
  // build leaves it for the next data exchange.
  const int packetNumber = state.packetCounter;
  const auto payload = BuildNfcPayload(index, state.params, state.uids, packetNumber);
  if (!payload) return 1;
  if (dataExchange) AdvanceNfcPacketCounter();
  // The board's own searches and Select send and read their reply in one ExchangeCommand, with no
  // acknowledgement step.
  if (index == kSdd || index == kSelect || index == kPolling) {
    return ExchangeCommand(*payload, reply);
  }
  ExchangeScope exchange;
  if (SendCommand(*payload, kFramedMode) != 0) return 1;
  const bool acknowledged = ReadNfcAck(reply);
  // Deselect and Release return 0 whether or not acknowledged; every other frame needs
  // kAcknowledged in the reply.
  return acknowledged || index == kDeselect || index == kRelease ? 0 : 1;
}

// Reads pieces until the reply holds ']' or a read gets nothing; the last '[' of a piece starts
// the reply again and text before any '[' is dropped, so pieces "ab[c" and "de]" give "[cde]".
bool ReadNfcAck(std::string& reply) {
  reply.clear();
  bool collecting = false;
  std::string piece;
  while (reply.find(']') == std::string::npos) {
    if (ReadReply(piece, kAckPieceLength) <= 0) break;
    const std::size_t open = piece.rfind('[');
    if (open != std::string::npos) {
      reply = piece.substr(open);
      collecting = true;
    } else if (collecting) {
      reply += piece;
    }
  }
  return reply.find(kAcknowledged) != std::string::npos;
}

// Reads one character at a time until kAckWindow has passed, the port is gone or a ']' closes a
// collected reply.
bool ReadNfcAckTimed(std::string& reply) {
  reply.clear();
  const auto deadline = std::chrono::steady_clock::now() + kAckWindow;
  std::string piece;
  while (std::chrono::steady_clock::now() < deadline) {
    const int count = PollReply(piece, 1);
    if (count < 0) break;  // no port: already shown
    if (count == 0) continue;
    // Each '[' throws away what was collected and starts again.
    if (piece[0] == '[') reply.clear();
    if (piece[0] == '[' || !reply.empty()) reply += piece;
    // A ']' with nothing collected is ignored and the wait goes on.
    if (!reply.empty() && piece[0] == ']') break;
  }
  return reply.find(kAcknowledged) != std::string::npos;
}

// Four groups of three and two digits give the 20 digits that the CID field of Attribute and Wake
// Up checks for; the seed is the current second.
void GenerateCid() {
  State& state = ModuleState();
  std::mt19937 random(static_cast<std::mt19937::result_type>(std::time(nullptr)));
  std::string cid;
  for (int group = 0; group < 4; ++group) {
    cid += FormatText("%3.3X", static_cast<unsigned>(random() & 0xFFF));
    cid += FormatText("%2.2X", static_cast<unsigned>(random() & 0xFF));
  }
  // The generator starts again from the same seed within one second: each generation of the
  // cycle moves the first digit's value on by its own amount, so no two in a row are alike.
  state.cidGeneration = (state.cidGeneration + 1) % kCidGenerations;
  static constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
  // The digits are upper-case hex from FormatText, so the first one is always found; for example
  // 'E' (14) in generation 3 becomes (14 + 3) % 16 = 1, or '1'.
  const auto first = static_cast<std::size_t>(kUpperDigits.find(cid[0]));
  cid[0] = kUpperDigits[(first + static_cast<std::size_t>(state.cidGeneration)) % 16];
  state.params.cid = std::move(cid);
}

// Parameters, targets, flags, the packet counter and the CID cycle all return to their starting
// values, and the protocol is no longer set.
void ResetNfcState() { ModuleState() = State{}; }

}  // namespace corvex
