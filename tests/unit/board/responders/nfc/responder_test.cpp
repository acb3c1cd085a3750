// Two boards in one field, each driven as its host drives it: one set up as NFC initiator, the
// other as target.
#include "responders/nfc/responder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "board_fixture.h"

namespace corvex::board {
namespace {

using std::chrono::milliseconds;

// The target is set up with this ID, and Attribute and Wake Up name it.
const std::string kCid = "0123456789ABCDEF0123";
// 08 and the CID's first three bytes, then their check byte.
const std::string kNfcid1 = "080123456F";
// 01FE and the CID's first six bytes.
const std::string kNfcid2 = "01FE0123456789AB";

// Connect's SDD is answered with kNfcid1, and Select then names the target by it.
const std::string kSdd = "A001";
const std::string kSelect = "A2" + kNfcid1;
// DID 01, both bit rate texts other than "normal".
const std::string kAttribute = "D411D400" + kCid + "01080804";
// Wake Up names the same CID and DID 01 as Attribute.
const std::string kWakeUp = "D40ED402" + kCid + "01";
// Parameter Selection, Deselect and Release each end in DID 01; the same requests with 02 go
// unanswered.
const std::string kParameterSelection = "D404D40401";
const std::string kDeselect = "D404D40801";
const std::string kRelease = "D404D40A01";
// "AB" as packet 2.
const std::string kDataExchange = "D408D4160200044142";
// The target's host sends these after a packet: Accept reaches the initiator's host as kDone,
// Refuse as nothing.
const std::string kAccept = "D410";
const std::string kRefuse = "D411";

constexpr std::string_view kDone = "[00]\r\n";
constexpr std::string_view kNone = "[]\r\n";
// What the target's host reads when the link comes up or goes down.
constexpr std::string_view kLinkUp = "[s1]\r\n";
constexpr std::string_view kLinkDown = "[s0]\r\n";

// What each host has to read after one text.
struct Heard {
  std::string initiator;
  std::string target;

  friend bool operator==(const Heard&, const Heard&) = default;
};

// Lets gtest print both sides when a comparison fails.
void PrintTo(const Heard& heard, std::ostream* os) {
  *os << "{initiator \"" << heard.initiator << "\", target \"" << heard.target << "\"}";
}

Heard ToInitiator(std::string_view text) { return {std::string(text), ""}; }
Heard ToTarget(std::string_view text) { return {"", std::string(text)}; }
Heard ToBoth(std::string_view initiator, std::string_view target) {
  return {std::string(initiator), std::string(target)};
}
const Heard kNothing{};

// Two boards named COM3 and COM4 share field_ and log_, so what one sends into the field reaches
// the other, and the fault notes of both land in one log.
class NfcPeersTest : public ::testing::Test {
 protected:
  NfcPeersTest() { Make({}, {}); }

  // Both old boards are destroyed before the new ones are built on the same field_.
  void Make(FaultOptions initiatorFaults, FaultOptions targetFaults) {
    initiator_.reset();
    target_.reset();
    // These names head the log notes, as FaultyBoard expects.
    initiator_ = MakeBoard("COM3", initiatorFaults);
    target_ = MakeBoard("COM4", targetFaults);
  }

  std::unique_ptr<Board> MakeBoard(std::string name, FaultOptions faults) {
    BoardSetup setup;
    setup.name = std::move(name);
    setup.faults = faults;
    setup.log = &log_;
    setup.field = &field_;
    return std::make_unique<Board>(std::move(setup));
  }

  // The text reaches `board`; after the silence that ends it, both boards are served as the
  // event loop serves them.
  Heard Send(Board& board, const std::string& text) {
    // Each text starts 100 ms after the previous moment, and then time jumps by the parser's
    // silence so the text counts as ended before the boards are ticked.
    now_ += milliseconds(100);
    board.Receive(text, now_);
    now_ += FrameParser::kDefaultSilence;
    return Collect();
  }

  // A board that has gone away hears nothing.
  Heard Collect() {
    Heard heard;
    // Two rounds give each board a tick after the other's. Anything one board hands the other
    // during its tick is served before the outputs are taken.
    for (int round = 0; round < 2; ++round) {
      for (Board* board : {initiator_.get(), target_.get()}) {
        if (board != nullptr) board->Tick(now_);
      }
    }
    // TakeOutput is given now_, so output due later, such as a late acknowledgement, stays back.
    if (initiator_) heard.initiator = initiator_->TakeOutput(now_);
    if (target_) heard.target = target_->TakeOutput(now_);
    return heard;
  }

  // Framed wraps the payload as the host frames it; SetUp sends "00F" bare.
  Heard ByInitiator(const std::string& payload) { return Send(*initiator_, Framed(payload)); }
  Heard ByTarget(const std::string& payload) { return Send(*target_, Framed(payload)); }

  // What SetNfcProtocol sends: "00F", the mode register, the set-up frame.
  void SetUp(Board& board, const std::string& modeByte, const std::string& setUp) {
    ASSERT_EQ(Send(board, "00F"), Own(board, "[00]\r\n"));
    ASSERT_EQ(Send(board, Framed("10002101" + modeByte)), Own(board, "[00]\r\n"));
    ASSERT_EQ(Send(board, Framed(setUp)), Own(board, "[00]\r\n"));
  }
  // Target mode bytes begin with 2 and initiator ones with 3. The default pair 21 and 31 find each
  // other.
  void SetUpTarget(const std::string& mode = "21") { SetUp(*target_, mode, "D40DD40C" + kCid); }
  void SetUpInitiator(const std::string& mode = "31", const std::string& setUp = "D403D4F0") {
    SetUp(*initiator_, mode, setUp);
  }

  // SDD, Select and Attribute, as Connect does them.
  void Connect() {
    SetUpTarget();
    SetUpInitiator();
    ASSERT_EQ(ByInitiator(kSdd), ToInitiator("[" + kNfcid1 + "]\r\n"));
    ASSERT_EQ(ByInitiator(kSelect), ToInitiator("[20]\r\n"));
    // Attribute is answered on both lines in one Send: kDone to the initiator, kLinkUp to the
    // target.
    ASSERT_EQ(ByInitiator(kAttribute), ToBoth(kDone, kLinkUp));
  }

  // Compares addresses to tell which side `board` is.
  Heard Own(const Board& board, std::string_view text) const {
    return &board == initiator_.get() ? ToInitiator(text) : ToTarget(text);
  }

  NfcField field_;
  std::ostringstream log_;
  std::unique_ptr<Board> initiator_;
  std::unique_ptr<Board> target_;
  // Starts one hour past TimePoint's zero and only ever moves forward.
  TimePoint now_ = TimePoint() + std::chrono::hours(1);
};

TEST_F(NfcPeersTest, ConnectFindsSelectsAndActivatesTheTarget) { Connect(); }

// The target's host reads the packet without its four-byte header, for example 0200044142 out of
// kDataExchange.
TEST_F(NfcPeersTest, ADataExchangeReachesTheTargetsHostWhoseAnswerReachesTheInitiators) {
  Connect();
  EXPECT_EQ(ByInitiator(kDataExchange), ToTarget("[0200044142]\r\n"));
  EXPECT_EQ(ByTarget(kAccept), ToInitiator(kDone));
  EXPECT_EQ(ByInitiator("D409D41600C0060102FF"), ToTarget("[00C0060102FF]\r\n"));
  // A refusal reaches the initiator's host as no acknowledgement.
  EXPECT_EQ(ByTarget(kRefuse), ToInitiator(kNone));
}

TEST_F(NfcPeersTest, TheTargetsHostIsAnsweredNothingOnItsOwnLine) {
  Connect();
  // Nothing waits for an answer: a stray one goes nowhere.
  EXPECT_EQ(ByTarget(kAccept), kNothing);
  EXPECT_EQ(ByTarget(kRefuse), kNothing);
  ByInitiator(kDataExchange);
  EXPECT_EQ(ByTarget(kAccept), ToInitiator(kDone));
  // Only the first answer counts.
  EXPECT_EQ(ByTarget(kAccept), kNothing);
}

// After Deselect, neither data nor Parameter Selection is taken until Wake Up. After Release,
// Attribute fails until SDD finds the target again.
TEST_F(NfcPeersTest, DeselectWakeUpAndReleaseMoveTheLinkAndTellTheTarget) {
  Connect();
  EXPECT_EQ(ByInitiator(kParameterSelection), ToInitiator(kDone));
  EXPECT_EQ(ByInitiator(kDeselect), ToBoth(kDone, kLinkDown));
  EXPECT_EQ(ByInitiator(kDataExchange), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator(kParameterSelection), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator(kWakeUp), ToBoth(kDone, kLinkUp));
  EXPECT_EQ(ByInitiator(kDataExchange), ToTarget("[0200044142]\r\n"));
  EXPECT_EQ(ByInitiator(kRelease), ToBoth(kDone, kLinkDown));
  EXPECT_EQ(ByInitiator(kDataExchange), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator(kAttribute), ToInitiator(kNone)) << "a released target must be found";
  // Released, it is found again.
  EXPECT_EQ(ByInitiator(kSdd), ToInitiator("[" + kNfcid1 + "]\r\n"));
}

TEST_F(NfcPeersTest, DisconnectIsDeselectThenRelease) {
  Connect();
  EXPECT_EQ(ByInitiator(kDeselect), ToBoth(kDone, kLinkDown));
  // A second link-down report reaches the target even though Deselect already ended the link.
  EXPECT_EQ(ByInitiator(kRelease), ToBoth(kDone, kLinkDown));
}

TEST_F(NfcPeersTest, RequestsNamingAnotherDidAreNotTaken) {
  Connect();
  EXPECT_EQ(ByInitiator("D404D40802"), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator("D404D40A02"), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator(kDataExchange), ToTarget("[0200044142]\r\n"));
}

// The target is never set up, so every request, polling included, gets an empty reply.
TEST_F(NfcPeersTest, WithoutATargetInTheFieldNothingIsFoundOrTaken) {
  SetUpInitiator();
  for (const std::string& payload : {kSdd, kSelect, kAttribute, kWakeUp, kParameterSelection,
                                     kDataExchange, kDeselect, kRelease}) {
    EXPECT_EQ(ByInitiator(payload), ToInitiator(kNone)) << payload;
  }
  EXPECT_EQ(ByInitiator("4400"), ToInitiator(kNone));
}

TEST_F(NfcPeersTest, ATargetFoundButNotSelectedIsNotActivatedAtPassive106) {
  SetUpTarget();
  SetUpInitiator();
  // Attribute fails before any SDD and after a Select naming another UID. Once SDD has found the
  // target, it succeeds.
  EXPECT_EQ(ByInitiator(kAttribute), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator("A2080123457F"), ToInitiator(kNone)) << "another UID";
  ByInitiator(kSdd);
  EXPECT_EQ(ByInitiator(kAttribute), ToBoth(kDone, kLinkUp));
}

// The same bit rate and the same passive or active mode on both sides, or no link.
struct ModeCase {
  std::string targetMode;
  std::string initiatorMode;
  bool found;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "target " << c.targetMode << ", initiator " << c.initiatorMode;
}

class NfcModeTest : public NfcPeersTest, public ::testing::WithParamInterface<ModeCase> {};

// Found only when the low digits match, as in 21 with 31; 2A with 3B is not found, and neither are
// swapped roles or 24 with 34.
TEST_P(NfcModeTest, TheInitiatorFindsOnlyATargetAtItsOwnRateAndMode) {
  SetUpTarget(GetParam().targetMode);
  SetUpInitiator(GetParam().initiatorMode);
  EXPECT_EQ(ByInitiator(kSdd),
            ToInitiator(GetParam().found ? "[" + kNfcid1 + "]\r\n" : std::string(kNone)));
}

INSTANTIATE_TEST_SUITE_P(Modes, NfcModeTest,
                         ::testing::Values(ModeCase{"21", "31", true}, ModeCase{"22", "32", true},
                                           ModeCase{"23", "33", true}, ModeCase{"29", "39", true},
                                           ModeCase{"2B", "3B", true}, ModeCase{"21", "32", false},
                                           ModeCase{"21", "39", false}, ModeCase{"2A", "3B", false},
                                           // Mode bytes of the wrong role, or of no NFC mode.
                                           ModeCase{"31", "31", false}, ModeCase{"21", "21", false},
                                           ModeCase{"24", "34", false}));

TEST_F(NfcPeersTest, PollingFindsTheTargetAt212And424) {
  SetUpTarget("22");
  SetUpInitiator("32");
  // Polling with 00 and 03 alike gives a single reply, kNfcid2 followed by sixteen F digits; 02 is
  // refused as it is for FeliCa cards.
  EXPECT_EQ(ByInitiator("4400"), ToInitiator("[1201" + kNfcid2 + "FFFFFFFFFFFFFFFF]\r\n"));
  EXPECT_EQ(ByInitiator("4403"), ToInitiator("[1201" + kNfcid2 + "FFFFFFFFFFFFFFFF]\r\n"));
  EXPECT_EQ(ByInitiator("4402"), ToInitiator("[x05]\r\n"));
  // Found by Polling, the target takes Attribute; Select by NFCID2 works as well.
  EXPECT_EQ(ByInitiator(kAttribute), ToBoth(kDone, kLinkUp));
  // A Select after Attribute drops the link that Attribute raised, so the target's host reads
  // kLinkDown.
  EXPECT_EQ(ByInitiator("A2" + kNfcid2), ToBoth("[20]\r\n", kLinkDown));
}

TEST_F(NfcPeersTest, PollingAt106FindsNothing) {
  // The same two boards are set up again for each mode; at either one, polling finds nothing while
  // SDD finds the target.
  for (const std::string mode : {"1", "9"}) {
    SetUpTarget("2" + mode);
    SetUpInitiator("3" + mode);
    EXPECT_EQ(ByInitiator("4400"), ToInitiator(kNone)) << mode;
    EXPECT_EQ(ByInitiator(kSdd), ToInitiator("[" + kNfcid1 + "]\r\n")) << mode;
  }
}

TEST_F(NfcPeersTest, ActiveModeActivatesWithoutASearch) {
  SetUpTarget("29");
  // With 29 and 39 and a set-up frame ending in F1, Attribute links without SDD or Select.
  SetUpInitiator("39", "D403D4F1");
  EXPECT_EQ(ByInitiator(kAttribute), ToBoth(kDone, kLinkUp));
  EXPECT_EQ(ByInitiator(kDataExchange), ToTarget("[0200044142]\r\n"));
}

TEST_F(NfcPeersTest, AHostLeavingNfcEndsTheLink) {
  Connect();
  // The initiator's "00F" ends the link, and its set-up again leaves the target findable but
  // unlinked.
  EXPECT_EQ(Send(*initiator_, "00F"), ToBoth(kDone, kLinkDown));
  SetUpInitiator();
  EXPECT_EQ(ByInitiator(kDataExchange), ToInitiator(kNone));
  ASSERT_EQ(ByInitiator(kSdd), ToInitiator("[" + kNfcid1 + "]\r\n"));
  ByInitiator(kSelect);
  ByInitiator(kAttribute);
  // The target's own "00F" gives its host both kDone and kLinkDown in one reply, and afterwards
  // SDD no longer finds it.
  EXPECT_EQ(Send(*target_, "00F"), ToTarget("[00]\r\n[s0]\r\n"));
  EXPECT_EQ(ByInitiator(kDataExchange), ToInitiator(kNone));
  EXPECT_EQ(ByInitiator(kSdd), ToInitiator(kNone));
}

TEST_F(NfcPeersTest, AnotherProtocolsSetProtocolTakesTheTargetOutOfTheField) {
  Connect();
  // Unlike "00F", this leaves the target's host only kDone with no kLinkDown, yet data is no
  // longer taken.
  EXPECT_EQ(ByTarget("1000210108"), ToTarget(kDone));
  EXPECT_EQ(ByInitiator(kDataExchange), ToInitiator(kNone));
}

TEST_F(NfcPeersTest, MalformedRequestsAreRefused) {
  SetUpInitiator();
  for (const std::string payload :
       {"D4", "D403D4", "D402D40001", "D404D50801", "D403D499", "D40DD40C0123", "D404D4F000", "A0",
        "A002", "A2", "D404D40001", "D404D40201", "D405D4160200", "D403D408"}) {
    // Wrong lengths, unknown codes and a response code where a request belongs are all refused
    // with x05.
    EXPECT_EQ(ByInitiator(payload), ToInitiator("[x05]\r\n")) << payload;
  }
}

TEST_F(NfcPeersTest, TheChipSwitchedOffRefusesNfc) {
  SetUpInitiator();
  ByInitiator("03FF");
  EXPECT_EQ(ByInitiator(kSdd), ToInitiator("[x06]\r\n"));
  EXPECT_EQ(ByInitiator("D403D4F0"), ToInitiator("[x06]\r\n"));
}

// The acknowledgement faults, given on either board of the pair, count acknowledgements.
class NfcAckFaultTest : public NfcPeersTest, public ::testing::WithParamInterface<bool> {
 protected:
  void MakeWith(AckFaults acks) {
    FaultOptions faults;
    faults.acks = acks;
    if (GetParam()) {
      Make(faults, {});
    } else {
      Make({}, faults);
    }
  }

  // One packet and its acceptance; what the initiator's host reads at once.
  std::string Packet() {
    ByInitiator(kDataExchange);
    return ByTarget(kAccept).initiator;
  }

  [[nodiscard]] std::string FaultyBoard() const { return GetParam() ? "COM3" : "COM4"; }
};

TEST_P(NfcAckFaultTest, DropAckEveryLosesEveryNthAcknowledgement) {
  // Drop every 2nd. Connect's Attribute reply is not counted, so the first packet's
  // acknowledgement arrives and the second and fourth are dropped, leaving two log notes.
  MakeWith({2, 0, milliseconds(150)});
  Connect();
  EXPECT_EQ(Packet(), kDone);
  EXPECT_EQ(Packet(), "");
  EXPECT_EQ(Packet(), kDone);
  EXPECT_EQ(Packet(), "");
  const std::string note = FaultyBoard() + ": acknowledgement dropped (fault option)\n";
  EXPECT_EQ(log_.str(), note + note);
}

TEST_P(NfcAckFaultTest, LateAckEveryDeliversEveryNthAcknowledgementLate) {
  // Late every 2nd, by 150 ms: only the second packet's acknowledgement is held back, and one note
  // is logged.
  MakeWith({0, 2, milliseconds(150)});
  Connect();
  EXPECT_EQ(Packet(), kDone);
  ByInitiator(kDataExchange);
  ByTarget(kAccept);
  const TimePoint answered = now_;
  // At 149 ms after the accept the acknowledgement is not yet due; at exactly 150 ms it is.
  EXPECT_EQ(initiator_->TakeOutput(answered + milliseconds(149)), "");
  EXPECT_EQ(initiator_->TakeOutput(answered + milliseconds(150)), kDone);
  EXPECT_EQ(log_.str(), FaultyBoard() + ": acknowledgement late (fault option)\n");
}

INSTANTIATE_TEST_SUITE_P(OnEitherBoard, NfcAckFaultTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Initiator" : "Target"; });

TEST_F(NfcPeersTest, TheEventLoopIsToldToServeABoardLeftSomethingToSend) {
  Connect();
  now_ += milliseconds(100);
  initiator_->Receive(Framed(kDataExchange), now_);
  // Receive alone leaves the target with work due no later than now, which an event loop reads as
  // a reason to tick it at once.
  ASSERT_TRUE(target_->NextDeadline().has_value());
  EXPECT_LE(*target_->NextDeadline(), now_);
}

TEST_F(NfcPeersTest, ABoardThatGoesAwayLeavesNoLinkBehind) {
  Connect();
  initiator_.reset();
  // Collect skips the missing initiator, and the target's host learns that the link is down.
  EXPECT_EQ(Collect(), ToTarget(kLinkDown));
  initiator_ = MakeBoard("COM3", {});
  SetUpInitiator();
  EXPECT_EQ(ByInitiator(kSdd), ToInitiator("[" + kNfcid1 + "]\r\n"));
  target_.reset();
  // With the target gone, the new link's data gets an empty reply on the initiator's line.
  EXPECT_EQ(ByInitiator(kDataExchange).initiator, kNone);
}

}  // namespace
}  // namespace corvex::board
