/*
 * Plays NFCIP-1 between boards that share an NfcField. An initiator board's searches and
 * frame-command requests move the target board's NfcPeer link: searches set it to Found, Select to
 * Selected, Attribute or Wake up to Activated, Deselect to Deselected, and Release ends it. They
 * also queue notices for the target's host. When the target's host answers a forwarded packet,
 * that answer becomes a notice for the initiator's host. Everything enters through AnswerCommand:
 * the frame command goes to FrameCommand, while the searches first require an initiator with an
 * NFC mode. TargetFor asks the field for the target in reach. HeldTarget also requires that this
 * initiator owns it.
 */
#include "responders/nfc/responder.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "board_error.h"
#include "hex_text.h"
#include "nfc_field.h"
#include "responders/felica/responder.h"
#include "responders/iso14443a/responder.h"

namespace corvex::board {
namespace {

using Role = NfcPeer::Role;
using Link = NfcPeer::Link;
using Bytes = std::vector<std::uint8_t>;
using Params = std::span<const std::uint8_t>;

// Every NFC mode byte lies in this range; NfcMode tells the valid ones.
constexpr std::uint8_t kFirstIsoControl = 0x21;
constexpr std::uint8_t kLastIsoControl = 0x3B;

constexpr std::uint8_t kSdd = 0xA0;
constexpr std::uint8_t kSelect = 0xA2;
constexpr std::uint8_t kPolling = 0x44;
constexpr std::uint8_t kEveryTarget = 0x01;

// The NFC frame command's own byte after "D4": the target host's answer to a packet.
constexpr std::uint8_t kAccept = 0x10;
constexpr std::uint8_t kRefuse = 0x11;

// CMD0 of every request, then CMD1.
constexpr std::uint8_t kNfcip = 0xD4;
constexpr std::uint8_t kAttribute = 0x00;
constexpr std::uint8_t kWakeUp = 0x02;
constexpr std::uint8_t kParameterSelection = 0x04;
constexpr std::uint8_t kDeselect = 0x08;
constexpr std::uint8_t kRelease = 0x0A;
constexpr std::uint8_t kTargetSetUp = 0x0C;
constexpr std::uint8_t kDataExchange = 0x16;
constexpr std::uint8_t kPassiveInitiatorSetUp = 0xF0;
constexpr std::uint8_t kActiveInitiatorSetUp = 0xF1;

// Sizes after CMD1: NFCID3, DID, BS, BR and 04; NFCID3 and DID; DID; packet number and length.
constexpr std::size_t kAttributeBytes = NfcPeer::kNfcid3Length + 4;
constexpr std::size_t kWakeUpBytes = NfcPeer::kNfcid3Length + 1;
constexpr std::size_t kDidBytes = 1;
constexpr std::size_t kMinDataExchangeBytes = 3;

constexpr std::uint8_t kPassive106 = 0x01;
constexpr std::uint8_t kActive106 = 0x09;
constexpr std::uint8_t kFirstActive = kActive106;

constexpr std::uint8_t kRandomNfcid1 = 0x08;
constexpr std::array<std::uint8_t, 2> kNfcid2Start = {0x01, 0xFE};
constexpr std::array<std::uint8_t, 8> kTargetPmm = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::string_view kDone = "[00]";
constexpr std::string_view kNoAnswer = "[]";
constexpr std::string_view kSelected = "[20]";

std::string Bracketed(std::span<const std::uint8_t> bytes) { return "[" + HexText(bytes) + "]"; }

// The NFCID1 a target answers SDD with, check byte included.
Bytes Nfcid1Form(const NfcPeer& target) {
  // The three NFCID3 bytes follow 08 and CascadeForm appends the check byte. For an NFCID3
  // starting 11 22 33, that gives 08 11 22 33 and its check byte.
  return CascadeForm({kRandomNfcid1, target.nfcid3[0], target.nfcid3[1], target.nfcid3[2]});
}

// 01 FE followed by the first six NFCID3 bytes. NFCID3 11 22 33 44 55 66 77 88 99 AA gives
// 01FE112233445566.
std::array<std::uint8_t, 8> Nfcid2(const NfcPeer& target) {
  std::array<std::uint8_t, 8> id{};
  std::ranges::copy(kNfcid2Start, id.begin());
  std::copy_n(target.nfcid3.begin(), id.size() - kNfcid2Start.size(),
              id.begin() + kNfcid2Start.size());
  return id;
}

// A zero or negative `every` turns the fault off. With `every` 3, counts 3, 6 and 9 are hit.
bool IsNth(long count, int every) { return every > 0 && count % every == 0; }

// An initiator's search heard the target: a link it had is over, and it is this initiator's.
void Found(BoardState& target, BoardState& initiator) {
  // The old link is ended when another initiator held it or it had reached Activated or
  // Deselected. A Found or Selected link of the same initiator is kept and only reset to Found.
  if (target.nfc.initiator != &initiator || target.nfc.link == Link::kActivated ||
      target.nfc.link == Link::kDeselected) {
    EndNfcLink(target);
  }
  target.nfc.initiator = &initiator;
  target.nfc.link = Link::kFound;
}

BoardState* TargetFor(const BoardState& initiator) {
  return initiator.nfcField == nullptr ? nullptr : initiator.nfcField->TargetFor(initiator);
}

// The target this initiator found, selected or activated; nullptr when it holds none.
BoardState* HeldTarget(const BoardState& initiator) {
  BoardState* target = TargetFor(initiator);
  return target != nullptr && target->nfc.initiator == &initiator ? target : nullptr;
}

Reply Sdd(Params params, BoardState& state) {
  // SDD takes exactly the one byte 01. Anything else is a parameter error, not silence.
  if (params.size() != 1 || params[0] != kEveryTarget) {
    return ErrorReport(BoardError::kBadParameters);
  }
  BoardState* target = TargetFor(state);
  if (target == nullptr) return std::string(kNoAnswer);
  Found(*target, state);
  return Bracketed(Nfcid1Form(target->nfc));
}

Reply Select(Params params, BoardState& state) {
  if (params.empty()) return ErrorReport(BoardError::kBadParameters);
  BoardState* target = TargetFor(state);
  if (target == nullptr) return std::string(kNoAnswer);
  const Bytes named(params.begin(), params.end());
  const auto nfcid2 = Nfcid2(target->nfc);
  // The name must match the NFCID1 with its check byte or the NFCID2 byte for byte. A target
  // already activated goes through Found, which ends that link before it becomes Selected.
  if (named != Nfcid1Form(target->nfc) && !std::ranges::equal(named, nfcid2)) {
    return std::string(kNoAnswer);
  }
  Found(*target, state);
  target->nfc.link = Link::kSelected;
  return std::string(kSelected);
}

Reply Polling(Params params, BoardState& state) {
  if (params.size() != 1 || !ValidPollingSlots(params[0])) {
    return ErrorReport(BoardError::kBadParameters);
  }
  // AnswerCommand has already made sure an NFC mode is set, so the dereference follows that check.
  // A low digit of 1 or 9 means 106 kbit/s.
  const auto rate = *NfcMode(state) & NfcPeer::kRateDigit;
  BoardState* target = TargetFor(state);
  // Polling is for 212 and 424 kbit/s.
  if (target == nullptr || rate == kPassive106 || rate == kActive106) {
    return std::string(kNoAnswer);
  }
  Found(*target, state);
  return "[" + PollingAnswer(Nfcid2(target->nfc), kTargetPmm) + "]";
}

void Notify(BoardState& board, std::string_view text) { board.nfc.Tell(std::string(text)); }

// The target's host answered its packet: the acknowledgement, or the refusal, goes to the
// initiator's host, through the acknowledgement faults of both boards.
Reply AnswerPacket(std::uint8_t answer, BoardState& target) {
  NfcPeer& peer = target.nfc;
  // An answer is ignored unless this board is a target with an unanswered packet and an initiator.
  // Either way the target's own line gets nothing back.
  if (peer.role != Role::kTarget || !peer.packetUnanswered || peer.initiator == nullptr) {
    return std::nullopt;
  }
  peer.packetUnanswered = false;
  BoardState& initiator = *peer.initiator;
  if (answer == kRefuse) {
    Notify(initiator, kNoAnswer);
    return std::nullopt;
  }
  Duration delay{};
  // The acknowledgement passes the target first, then the initiator, and each board counts it. A
  // drop on the target stops it before the initiator counts it. The delay is the larger of the two
  // boards' late settings. For example, with the target late every 2 by 50 ms and the initiator
  // late every 1 by 20 ms, the second acknowledgement arrives 50 ms late.
  for (BoardState* board : {&target, &initiator}) {
    NfcPeer& passed = board->nfc;
    ++passed.acknowledgements;
    if (IsNth(passed.acknowledgements, passed.ackFaults.dropEvery)) {
      passed.Log("acknowledgement dropped (fault option)");
      return std::nullopt;
    }
    if (IsNth(passed.acknowledgements, passed.ackFaults.lateEvery)) {
      delay = std::max<Duration>(delay, passed.ackFaults.lateBy);
      passed.Log("acknowledgement late (fault option)");
    }
  }
  initiator.nfc.Tell(std::string(kDone), delay);
  return std::nullopt;
}

Reply SetUpTarget(Params body, BoardState& state) {
  if (body.size() != NfcPeer::kNfcid3Length) return ErrorReport(BoardError::kBadParameters);
  // The board leaves its former NFC role before taking the new one. The NFCID3 is the ten body
  // bytes in the order sent.
  LeaveNfc(state);
  state.nfc.role = Role::kTarget;
  std::ranges::copy(body, state.nfc.nfcid3.begin());
  return std::string(kDone);
}

Reply SetUpInitiator(Params body, BoardState& state) {
  if (!body.empty()) return ErrorReport(BoardError::kBadParameters);
  LeaveNfc(state);
  state.nfc.role = Role::kInitiator;
  return std::string(kDone);
}

Reply Attribute(Params body, BoardState& state) {
  if (body.size() != kAttributeBytes) return ErrorReport(BoardError::kBadParameters);
  BoardState* target = TargetFor(state);
  // Active mode means a low digit of 9 or more. In passive mode the target must already be this
  // initiator's. In active mode the target in reach is taken over whoever held it.
  const bool active = (*NfcMode(state) & NfcPeer::kRateDigit) >= kFirstActive;
  if (target == nullptr || (target->nfc.initiator != &state && !active)) {
    return std::string(kNoAnswer);
  }
  target->nfc.initiator = &state;
  target->nfc.link = Link::kActivated;
  // The body is NFCID3, DID, BS, BR, 04, so the DID sits at index 10.
  target->nfc.did = body[NfcPeer::kNfcid3Length];
  Notify(*target, NfcPeer::kLinkUp);
  return std::string(kDone);
}

Reply WakeUp(Params body, BoardState& state) {
  if (body.size() != kWakeUpBytes) return ErrorReport(BoardError::kBadParameters);
  BoardState* target = HeldTarget(state);
  // Wake up only brings back a link that Deselect put to sleep.
  if (target == nullptr || target->nfc.link != Link::kDeselected) return std::string(kNoAnswer);
  target->nfc.link = Link::kActivated;
  target->nfc.did = body[NfcPeer::kNfcid3Length];
  Notify(*target, NfcPeer::kLinkUp);
  return std::string(kDone);
}

Reply DataExchange(Params body, BoardState& state) {
  if (body.size() < kMinDataExchangeBytes) return ErrorReport(BoardError::kBadParameters);
  BoardState* target = HeldTarget(state);
  if (target == nullptr || target->nfc.link != Link::kActivated) return std::string(kNoAnswer);
  // The target's host gets the packet number, length and data as hex. The initiator's line stays
  // silent until AnswerPacket, which the unanswered flag lets match the reply.
  Notify(*target, Bracketed(body));
  target->nfc.packetUnanswered = true;
  return std::nullopt;
}

Reply Request(std::uint8_t command, Params body, BoardState& state) {
  if (command == kTargetSetUp) return SetUpTarget(body, state);
  if (command == kPassiveInitiatorSetUp || command == kActiveInitiatorSetUp) {
    return SetUpInitiator(body, state);
  }
  // Being an initiator needs both the role and an NFC mode in the ISO control register.
  const bool initiator = state.nfc.role == Role::kInitiator && NfcMode(state).has_value();
  switch (command) {
    case kAttribute:
      return initiator ? Attribute(body, state) : std::string(kNoAnswer);
    case kWakeUp:
      return initiator ? WakeUp(body, state) : std::string(kNoAnswer);
    case kDataExchange:
      return initiator ? DataExchange(body, state) : std::string(kNoAnswer);
    case kParameterSelection:
    case kDeselect:
    case kRelease:
      break;
    default:
      return ErrorReport(BoardError::kBadParameters);
  }
  // Parameter Selection, Deselect and Release carry only the DID. The target must be held by this
  // initiator and have been given that DID.
  if (body.size() != kDidBytes) return ErrorReport(BoardError::kBadParameters);
  BoardState* target = initiator ? HeldTarget(state) : nullptr;
  if (target == nullptr || target->nfc.did != body[0]) return std::string(kNoAnswer);
  const Link link = target->nfc.link;
  // Parameter Selection changes nothing; it is only acknowledged on an activated link.
  if (command == kParameterSelection && link == Link::kActivated) return std::string(kDone);
  if (command == kDeselect && link == Link::kActivated) {
    target->nfc.link = Link::kDeselected;
    // A packet still waiting for an answer is forgotten, so a later D410 or D411 from the target's
    // host is ignored.
    target->nfc.packetUnanswered = false;
    Notify(*target, NfcPeer::kLinkDown);
    return std::string(kDone);
  }
  if (command == kRelease && (link == Link::kActivated || link == Link::kDeselected)) {
    EndNfcLink(*target);
    return std::string(kDone);
  }
  return std::string(kNoAnswer);
}

Reply FrameCommand(Params params, BoardState& state) {
  // The target host's answers are checked before the LEN rule, since "D410" carries just the one
  // byte 10 after the code.
  if (params.size() == 1 && (params[0] == kAccept || params[0] == kRefuse)) {
    return AnswerPacket(params[0], state);
  }
  // LEN, counting itself, CMD0, CMD1.
  if (params.size() < 3 || params[0] != params.size() || params[1] != kNfcip) {
    return ErrorReport(BoardError::kBadParameters);
  }
  return Request(params[2], params.subspan(3), state);
}

}  // namespace

NfcResponder::NfcResponder()
    : ProtocolResponder(kFirstIsoControl, kLastIsoControl,
                        {kSdd, kSelect, kPolling, kFrameCommand}) {}

Reply NfcResponder::AnswerCommand(std::uint8_t code, std::span<const std::uint8_t> params,
                                  BoardState& state) {
  if (code == kFrameCommand) return FrameCommand(params, state);
  // The searches are an initiator's; a board that is none hears no target.
  if (state.nfc.role != Role::kInitiator || !NfcMode(state)) {
    return params.empty() ? ErrorReport(BoardError::kBadParameters) : std::string(kNoAnswer);
  }
  switch (code) {
    case kSdd:
      return Sdd(params, state);
    case kSelect:
      return Select(params, state);
    default:
      // Every code other than SDD and Select is answered as Polling.
      return Polling(params, state);
  }
}

Reply NfcResponder::Transceive(std::span<const std::uint8_t> /*request*/, BoardState& /*state*/) {
  return std::string(kNoAnswer);
}

}  // namespace corvex::board
