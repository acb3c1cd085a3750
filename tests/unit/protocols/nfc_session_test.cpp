// The initiator's command sequence: the command each mode starts with, where Execute of each
// command leads on a scripted board (what it found, the link state it leaves), the steps of
// "Advanced", Connect and Disconnect, and how the chip leaves NFC for another page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chip/chip_set_up.h"
#include "protocol_fixture.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/session.h"
#include "protocols/protocol_gate.h"

namespace corvex {
namespace {

using namespace nfc;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The mask of all nine commands, from kSdd to kRelease, which ClosedNfcCommands must close.
constexpr unsigned kEveryCommand =
    CommandBits({kSdd, kSelect, kPolling, kAttribute, kWakeUp, kParameterSelection, kDataExchange,
                 kDeselect, kRelease});

// True when the advance's disable mask includes this command's bit.
bool Closes(const CommandAdvance& advance, int command) {
  return (advance.disableCommands & CommandBits({command})) != 0;
}

class SessionTest : public testing::ProtocolFixture {
 protected:
  // Counts the set-up payloads instead of assuming a number, and Requests skips exactly that many.
  SessionTest() {
    SetNfcProtocol();
    setUpPayloads_ = board.Payloads().size();
  }

  [[nodiscard]] std::vector<std::string> Requests() const {
    const auto payloads = board.Payloads();
    return {payloads.begin() + static_cast<std::ptrdiff_t>(setUpPayloads_), payloads.end()};
  }

 private:
  std::size_t setUpPayloads_ = 0;
};

// One Execute run: connectedBefore sets the flag first, an empty next means no step is returned,
// and targets is the size of NfcUidTable afterwards.
struct ExecuteCase {
  std::string name;
  int command;
  std::vector<std::pair<std::string, std::string>> answers;  // payload prefix, reply
  int connectedBefore;
  std::optional<int> next;  // nothing: no step follows
  LinkChange link;
  bool targetsListed;
  int connectedAfter;
  std::size_t targets;  // in NfcUidTable afterwards
};

void PrintTo(const ExecuteCase& c, std::ostream* out) { *out << c.name; }

class ExecuteTest : public SessionTest, public ::testing::WithParamInterface<ExecuteCase> {};

// The table is pre-filled with one entry, so commands that do not list targets leave its size at
// 1.
TEST_P(ExecuteTest, LeadsWhereTheAnswerSays) {
  const ExecuteCase& c = GetParam();
  for (const auto& [prefix, reply] : c.answers) board.Answer(prefix, reply);
  SetNfcUidTable({{"A1B2C3D4", "08A1B2C3D4"}});
  NfcParams().uid = "A1B2C3D4";
  NfcParams().data = "AB";
  SetNfcConnectedFlag(c.connectedBefore);

  const auto step = ExecuteNfcCommand(c.command, true);

  ASSERT_EQ(step.has_value(), c.next.has_value());
  // Every command sends exactly one request, whatever the board answers.
  EXPECT_EQ(Requests().size(), 1U);
  EXPECT_EQ(NfcConnectedFlag(), c.connectedAfter);
  EXPECT_EQ(NfcUidTable().size(), c.targets);
  // When no step follows, the link and the boxes are not checked.
  if (!step) return;
  EXPECT_EQ(step->advance.nextCommand, *c.next);
  EXPECT_EQ(step->link, c.link);
  EXPECT_EQ(step->targetsListed, c.targetsListed);
  EXPECT_THAT(shell.BoxTexts(), IsEmpty());
}

// SDD lists what it found and then offers select, or offers SDD again when nothing answered.
// Polling offers the attribute. A select answer of 20 leads to the attribute, another readable
// answer back to SDD, and an unreadable one to no step. The attribute activates on [00] and gives
// no step on [01]. Deselect ends the link even on [01] and offers release, and release leads back
// to SDD.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExecuteTest,
    ::testing::Values(ExecuteCase{"sdd_finds_two",
                                  kSdd,
                                  {{"A001", "[0102030405][1112131415]"}},
                                  0,
                                  kSelect,
                                  LinkChange::kNone,
                                  true,
                                  0,
                                  2},
                      ExecuteCase{
                          "sdd_finds_none", kSdd, {}, 0, kSdd, LinkChange::kNone, true, 0, 0},
                      ExecuteCase{"polling_finds_one",
                                  kPolling,
                                  {{"44", "[120101020304050607081112131415161718]"}},
                                  0,
                                  kAttribute,
                                  LinkChange::kNone,
                                  true,
                                  0,
                                  1},
                      ExecuteCase{"select_selects",
                                  kSelect,
                                  {{"A2", "[20]"}},
                                  0,
                                  kAttribute,
                                  LinkChange::kNone,
                                  false,
                                  0,
                                  1},
                      ExecuteCase{"select_answers_otherwise",
                                  kSelect,
                                  {{"A2", "[21]"}},
                                  0,
                                  kSdd,
                                  LinkChange::kNone,
                                  false,
                                  0,
                                  1},
                      ExecuteCase{"select_answer_unreadable",
                                  kSelect,
                                  {{"A2", "[2X]"}},
                                  0,
                                  std::nullopt,
                                  LinkChange::kNone,
                                  false,
                                  0,
                                  1},
                      ExecuteCase{"attribute_activates",
                                  kAttribute,
                                  {{"D4", "[00]"}},
                                  0,
                                  kDataExchange,
                                  LinkChange::kActivated,
                                  false,
                                  1,
                                  1},
                      ExecuteCase{"attribute_not_acknowledged",
                                  kAttribute,
                                  {{"D4", "[01]"}},
                                  0,
                                  std::nullopt,
                                  LinkChange::kNone,
                                  false,
                                  0,
                                  1},
                      ExecuteCase{"data_exchange_keeps_the_link",
                                  kDataExchange,
                                  {{"D4", "[00]"}},
                                  1,
                                  kDataExchange,
                                  LinkChange::kNone,
                                  false,
                                  1,
                                  1},
                      ExecuteCase{"deselect_ends_the_link_whatever_the_answer",
                                  kDeselect,
                                  {{"D4", "[01]"}},
                                  1,
                                  kRelease,
                                  LinkChange::kDeactivated,
                                  false,
                                  0,
                                  1},
                      ExecuteCase{"release_starts_over",
                                  kRelease,
                                  {{"D4", "[00]"}},
                                  0,
                                  kSdd,
                                  LinkChange::kNone,
                                  false,
                                  0,
                                  1}),
    [](const auto& info) { return info.param.name; });

// Without Advanced, every command except the data exchange neither executes nor sends. The data
// exchange is sent but still yields no step.
TEST_F(SessionTest, WithoutAdvancedOnlyTheDataExchangeGoesOutAndNoStepFollows) {
  board.Answer("D4", "[00]");
  NfcParams().data = "AB";
  for (const int command :
       {kSdd, kSelect, kPolling, kAttribute, kWakeUp, kParameterSelection, kDeselect, kRelease}) {
    EXPECT_FALSE(NfcCommandExecutes(command, false)) << command;
    EXPECT_EQ(ExecuteNfcCommand(command, false), std::nullopt) << command;
  }
  EXPECT_THAT(Requests(), IsEmpty());

  EXPECT_TRUE(NfcCommandExecutes(kDataExchange, false));
  EXPECT_EQ(ExecuteNfcCommand(kDataExchange, false), std::nullopt);
  EXPECT_THAT(Requests(), ElementsAre("D408D4160000044142"));
}

// With the gate closed, the protocol is not ready, SDD yields no step, and nothing goes out.
TEST_F(SessionTest, AClosedGateSendsNothingAndNoStepFollows) {
  SetProtocolChangedFlag(1);
  EXPECT_FALSE(NfcProtocolReady());
  EXPECT_EQ(ExecuteNfcCommand(kSdd, true), std::nullopt);
  EXPECT_THAT(Requests(), IsEmpty());
}

// Whatever a command found, the command the step offers next is one the page can choose, and no
// step both opens and closes the same control.
TEST(SequenceStepTest, OffersAnOpenCommandAndNeverOpensAndClosesTheSameControl) {
  // The loop walks every integer from kSdd to kRelease, trying each command both as found and as
  // not found.
  for (int command = kSdd; command <= kRelease; ++command) {
    for (const bool found : {true, false}) {
      const CommandAdvance advance = NfcSequenceStepAfter(command, found).advance;
      SCOPED_TRACE(::testing::Message() << "command " << command << " found " << found);
      // No step opens and closes the same command or the same field.
      EXPECT_EQ(advance.enableCommands & advance.disableCommands, 0U);
      EXPECT_EQ(advance.enableFields & advance.disableFields, 0U);
      // The offered command is a real command, never the -1 that ClosedNfcCommands uses.
      ASSERT_GE(advance.nextCommand, kSdd);
      // The offered command is never one that the same step closes.
      EXPECT_FALSE(Closes(advance, advance.nextCommand));
    }
  }
}

// With found set, only the attribute gives kActivated and only deselect gives kDeactivated.
TEST(SequenceStepTest, OnlyAttributeAndDeselectChangeTheLink) {
  for (int command = kSdd; command <= kRelease; ++command) {
    const LinkChange expected = command == kAttribute  ? LinkChange::kActivated
                                : command == kDeselect ? LinkChange::kDeactivated
                                                       : LinkChange::kNone;
    EXPECT_EQ(NfcSequenceStepAfter(command, true).link, expected) << command;
  }
}

// After the attribute, the send fields open and the UID field closes. NfcLinkActivated alone opens
// the send fields, touches no command and offers the data exchange.
TEST(SequenceStepTest, AnActivatedLinkOpensWhatGoesOverItAndAnEndedOneClosesIt) {
  const CommandAdvance attribute = NfcSequenceStepAfter(kAttribute, true).advance;
  EXPECT_EQ(attribute.enableFields, kSendFields);
  EXPECT_EQ(attribute.disableFields, kUidField);
  EXPECT_EQ(NfcLinkActivated(), (CommandAdvance{0, 0, kSendFields, 0, kDataExchange}));

  // An ended link closes the send fields and every command from the attribute onward, leaves SDD
  // open and offers it next.
  const CommandAdvance ended = NfcLinkEnded();
  EXPECT_EQ(ended.disableFields, kSendFields);
  EXPECT_EQ(ended.nextCommand, kSdd);
  for (const int command :
       {kAttribute, kWakeUp, kParameterSelection, kDataExchange, kDeselect, kRelease}) {
    EXPECT_TRUE(Closes(ended, command)) << command;
  }
  EXPECT_FALSE(Closes(ended, kSdd));
}

// A starting mode and what it must open: the first command and, for polling, the slots field.
struct FirstCase {
  int passive;
  int speed;
  int command;
  bool slots;
};

class FirstCommandTest : public ::testing::TestWithParam<FirstCase> {};

// The first step opens only the starting command, opens the slots field only for polling, and
// closes nothing.
TEST_P(FirstCommandTest, IsTheOneTheModeStartsWith) {
  const FirstCase& c = GetParam();
  const CommandAdvance first = FirstNfcCommand(c.passive, c.speed);
  EXPECT_EQ(first.nextCommand, c.command);
  EXPECT_EQ(first.enableCommands, CommandBits({c.command}));
  EXPECT_EQ(first.enableFields, c.slots ? unsigned{kSlotsField} : 0U);
  EXPECT_EQ(first.disableCommands, 0U);
}

// Passive mode at speed 0 starts with SDD, passive mode at speeds 1 and 2 starts with polling, and
// active mode starts with the attribute at any speed.
INSTANTIATE_TEST_SUITE_P(Modes, FirstCommandTest,
                         ::testing::Values(FirstCase{1, 0, kSdd, false},
                                           FirstCase{1, 1, kPolling, true},
                                           FirstCase{1, 2, kPolling, true},
                                           FirstCase{0, 0, kAttribute, false},
                                           FirstCase{0, 2, kAttribute, false}));

// Closes every command together with the UID and slots fields, opens nothing, and uses -1 as the
// next command so the current choice stays.
TEST(ClosedCommandsTest, CloseEveryCommandTheListAndTheSlotsAndKeepTheChoice) {
  EXPECT_EQ(ClosedNfcCommands(),
            (CommandAdvance{0, kEveryCommand, 0, kUidField | kSlotsField, -1}));
}

// A toggle of Advanced: its state, the role, the current command, and the command masks and next
// command it must give.
struct AdvancedCase {
  std::string name;
  bool advanced;
  int target;
  int command;
  unsigned opens;
  unsigned closes;
  int next;
};

void PrintTo(const AdvancedCase& c, std::ostream* out) { *out << c.name; }

class AdvancedTest : public testing::ProtocolFixture,
                     public ::testing::WithParamInterface<AdvancedCase> {};

// The toggle only opens and closes commands; it never touches a field.
TEST_P(AdvancedTest, OpensWhatTheModeAndTheCommandAllow) {
  const AdvancedCase& c = GetParam();
  NfcParams().target = c.target;
  const CommandAdvance advance = NfcAdvancedToggled(c.advanced, c.command);
  EXPECT_EQ(advance.enableCommands, c.opens);
  EXPECT_EQ(advance.disableCommands, c.closes);
  EXPECT_EQ(advance.nextCommand, c.next);
  EXPECT_EQ(advance.enableFields | advance.disableFields, 0U);
}

// Clearing Advanced closes select and keeps the choice. In the target role, setting it offers
// select, and with no command chosen it offers SDD. During a data exchange it opens the exchange
// and deselect, and during polling it changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Toggles, AdvancedTest,
    ::testing::Values(
        AdvancedCase{"cleared_closes_select", false, 0, kAttribute, 0, CommandBits({kSelect}), -1},
        AdvancedCase{"target_offers_select", true, 1, kSdd, CommandBits({kSelect}), 0, kSelect},
        AdvancedCase{"none_chosen_offers_sdd", true, 0, -1, CommandBits({kSdd}), 0, kSdd},
        AdvancedCase{"data_exchange_with_deselect", true, 0, kDataExchange,
                     CommandBits({kDataExchange, kDeselect}), 0, kDataExchange},
        AdvancedCase{"polling_stays", true, 0, kPolling, 0, 0, kPolling}),
    [](const auto& info) { return info.param.name; });

// The protocol counts as ready once it is set up, and ResetNfcState takes that away.
TEST_F(SessionTest, IsReadyOnceSetUpUntilAnotherSetUp) {
  EXPECT_TRUE(NfcProtocolReady());
  ResetNfcState();
  EXPECT_FALSE(NfcProtocolReady());
}

// Leaving for an ISO page sends two set-up payloads, clears the connected flag and increments the
// chip set-up counter.
TEST_F(SessionTest, AnIsoPageTakesTheChipOutOfNfcAndEndsTheLink) {
  SetNfcConnectedFlag(1);
  // Only growth of the counter is checked, not its exact value.
  const int changes = ChipSetUpChanges();
  LeaveNfcForIsoPage();
  EXPECT_THAT(Requests(), ElementsAre("00F", "100021"));
  EXPECT_EQ(NfcConnectedFlag(), 0);
  EXPECT_GT(ChipSetUpChanges(), changes);
}

// Leaving for the FeliCa page sends a single payload, and likewise ends the link and increments
// the counter.
TEST_F(SessionTest, TheFeliCaPageSetsTheChipUpForFeliCaAndEndsTheLink) {
  SetNfcConnectedFlag(1);
  const int changes = ChipSetUpChanges();
  LeaveNfcForFeliCa();
  EXPECT_THAT(Requests(), ElementsAre("100001"));
  EXPECT_EQ(NfcConnectedFlag(), 0);
  EXPECT_GT(ChipSetUpChanges(), changes);
}

}  // namespace
}  // namespace corvex
