// The "NFC-PP" page against a scripted board side: its controls as the template has them, the
// option handlers, the command sequence, Connect and Disconnect, a file sent with the
// indicators and the progress bar, the target receiving into "Save in", and what the tab host's
// notifications send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dirdialog/folder_chooser.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "main_window_fixture.h"
#include "pages/tabfindtags.h"
#include "pages/tabnfc.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"
#include "scripted_link.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using namespace gui::tabnfc;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The two colours an indicator's centre pixel is compared with: red when the link or transfer is
// off, green while it is on.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

// The two UIDs the scripted board returns, in this order, for an "A001" payload; a Select goes out
// as "A2" followed by one of them.
constexpr const char* kFirstUid = "0102030405";
constexpr const char* kSecondUid = "1112131415";
// A FeliCa card's answer to Polling: length and code, IDm, PMm.
constexpr const char* kPollingAnswer =
    "1201"
    "0102030405060708"
    "1112131415161718";

// The controls that the command sequence opens and closes.
constexpr std::array<int, 13> kSequenceIds = {
    kSdd,      kSelect,  kPolling, kAttribute, kWakeUp, kParameterSelection, kDataExchange,
    kDeselect, kRelease, kUid,     kData,      kSend,   kBrowseFile};

// A packet as a target board reports it: packet number, length field, data digits.
std::string Item(unsigned lengthFlags, std::string_view data) {
  // The length field counts hex digits, not bytes. For example, "<<FILE>>got.bin;5" gives 34
  // digits, so flags 0xC000 become C022; the send test expects the same count in the page's own
  // header.
  const std::string digits = BytesToHex(data);
  // Holds four upper-case, zero-padded hex digits plus the terminator.
  char field[5];
  std::snprintf(field, sizeof field, "%4.4X", lengthFlags + static_cast<unsigned>(digits.size()));
  // The packet number "00" and the whole packet sit inside the square brackets that the board's
  // answers also use.
  return "[00" + std::string(field) + digits + "]";
}

// Each test drives the page through the main window while a ScriptedLink stands in for the board
// and records every payload the page sends.
class NfcPageTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    // Answers are keyed by how a payload starts. "A001" gets both UIDs, "A2" (Select) gets "[20]",
    // "44" gets the FeliCa polling answer, and any other "D4" payload gets "[00]". Tests add to or
    // override these before clicking.
    board.Answer("A001", std::string("[") + kFirstUid + "][" + kSecondUid + "]");
    board.Answer("A2", "[20]");
    board.Answer("44", std::string("[") + kPollingAnswer + "]");
    board.Answer("D4", "[00]");
    // The answers are scripted before the window opens, and the board is installed after it.
    // Clicking the NFC tab last means every test starts on that page.
    OpenMainWindow();
    board.Install();
    ClickTab(gui::PageIndex(gui::PageKind::kNfc));
  }

  // Looks the page up by its kind's index on every call, so it is not held across tab switches.
  [[nodiscard]] gui::Dialog& Page() const { return PageAt(gui::PageIndex(gui::PageKind::kNfc)); }

  void ClickOn(int id) const { Click(Page(), id); }

  // The colour an indicator paints its background with.
  [[nodiscard]] QColor Colour(int id) const {
    // The indicators carry only spaces as text, so the centre of the grabbed image shows the
    // background colour the page painted.
    QWidget* indicator = Page().Control(id);
    const QImage image = indicator->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
  }

  // Returns the subset of `ids` whose controls are enabled. Tests compare it as a set, so order
  // does not matter.
  [[nodiscard]] std::set<int> Enabled(std::span<const int> ids) const {
    std::set<int> enabled;
    for (const int id : ids) {
      if (Page().IsControlEnabled(id)) enabled.insert(id);
    }
    return enabled;
  }

  // Keeps the recorded payloads that begin with `prefix`, in the order they were sent.
  [[nodiscard]] std::vector<std::string> PayloadsStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& payload : board.Payloads()) {
      if (payload.starts_with(prefix)) found.push_back(payload);
    }
    return found;
  }

  // Waits, with the event loop running, until `done` holds.
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

  // Records each payload the page sends and answers it from the script above.
  testing::ScriptedLink board;
};

// One row of the expected starting state: a control's template text, whether it is enabled and
// whether it is shown.
struct ControlCase {
  int id;
  const char* text;  // nullptr: not checked
  bool enabled;
  bool shown;
};

// The Save-in, retry, size and coupling controls start enabled but hidden; only Target mode shows
// some of them.
TEST_F(NfcPageTest, StartsAsTheTemplateHasIt) {
  EXPECT_EQ(Page().ResourceId(), gui::kNfcPageResource);
  const ControlCase cases[] = {
      {kTarget, "Target", true, true},
      {kPassive, "Passive", true, true},
      {kRate106, "106 kbs", true, true},
      {kRate212, "212 kbs", true, true},
      {kRate424, "424 kbs", true, true},
      {kSetProtocol, "Set Protocol", true, true},
      {kConnect, "Connect", true, true},
      {kConnectedIndicator, "     ", true, true},
      {kTransmittingIndicator, "     ", true, true},
      {kSdd, "SDD", false, true},
      {kSelect, "Select", false, true},
      {kPolling, "Polling", false, true},
      {kAttribute, "Attribute", false, true},
      {kWakeUp, "Wake up", false, true},
      {kParameterSelection, "Parameter Selection", false, true},
      {kDataExchange, "Data Exch. Protocol", false, true},
      {kDeselect, "Deselect", false, true},
      {kRelease, "Release", false, true},
      {kExecute, "Execute", true, true},
      {kAdvanced, "Advanced", true, true},
      {kCid, "0123456789ABCDEF0123", true, true},
      {kGenerate, "Generate", true, true},
      {kDid, "01", false, true},
      {kTransmitBitRate, "00", false, true},
      {kReceiveBitRate, "00", false, true},
      {kBufferLength, "FF", false, true},
      {kGeneralByte, "0", false, true},
      {kNad, "0", false, true},
      {kData, "", false, true},
      {kUid, "", false, true},
      {kUidCount, "", false, true},
      {kSlots, "00", false, true},
      {kFileToSendLabel, "File to Send", true, true},
      {kFileToSend, "", false, true},
      {kBrowseFile, "Browse", false, true},
      {kSend, "Send", false, true},
      {kSaveInLabel, "Save in", true, false},
      {kSaveIn, "", true, false},
      {kBrowseFolder, "Browse", true, false},
      {kTransferProgress, nullptr, true, false},
      {kTestAntennaCoupling, "Test antenna coupling", true, false},
      {kRetriesLabel, "Retries", true, false},
      {kRetries, nullptr, true, false},
      {kSizeLabel, "Size", true, false},
      {kSize, nullptr, true, false},
      {kCouplingProgress, nullptr, true, false},
  };
  // SCOPED_TRACE puts the control id into every failure from this row.
  for (const ControlCase& control : cases) {
    SCOPED_TRACE(control.id);
    if (control.text != nullptr) {
      EXPECT_EQ(Page().ItemText(control.id), control.text);
    }
    EXPECT_EQ(Page().IsControlEnabled(control.id), control.enabled);
    EXPECT_EQ(Page().IsControlShown(control.id), control.shown);
  }
  // Target starts unchecked, and Passive, 106 kbs and SDD start chosen. RadioIndex returns a
  // position within the group that starts at the given id, which is why the command check uses the
  // nfc:: constants.
  EXPECT_EQ(Page().IsChecked(kTarget), 0);
  EXPECT_EQ(Page().IsChecked(kPassive), 1);
  EXPECT_EQ(Page().RadioIndex(kRate106), 0);
  EXPECT_EQ(Page().RadioIndex(kSdd), nfc::kSdd);
  EXPECT_EQ(Page().IsChecked(kAdvanced), 0);
  EXPECT_EQ(Colour(kConnectedIndicator), kRed);
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
}

// Each Generate click must give 20 upper-case hex digits that differ from the template value and
// from the previous click, and the newest value must be stored in the shared NFC parameters.
TEST_F(NfcPageTest, GenerateMakesANewCidEachTime) {
  ClickOn(kGenerate);
  const std::string first = Page().ItemText(kCid);
  ClickOn(kGenerate);
  const std::string second = Page().ItemText(kCid);
  for (const std::string& cid : {first, second}) {
    EXPECT_EQ(cid.size(), 20U);
    EXPECT_EQ(cid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cid;
  }
  EXPECT_NE(first, "0123456789ABCDEF0123");
  EXPECT_NE(second, first);
  EXPECT_EQ(NfcParams().cid, second);
}

// Set Protocol and Advanced come first. The first Execute then runs the default SDD, which fills
// the UID list with both UIDs and moves the chosen command on to Select.
TEST_F(NfcPageTest, TheUidChosenInTheListIsTheOneSelectAddresses) {
  ClickOn(kSetProtocol);
  ClickOn(kAdvanced);
  ClickOn(kExecute);
  EXPECT_EQ(Page().ItemText(kUidCount), "2");
  auto* list = Page().ControlAs<QComboBox>(kUid);
  // setCurrentIndex does not emit `activated`, which only user interaction raises in Qt, so the
  // test emits it itself to reach the page's handler.
  list->setCurrentIndex(1);
  emit list->activated(1);
  // Select must address the second UID, the one chosen in the list, not the first.
  ClickOn(kExecute);
  EXPECT_EQ(board.Payloads().back(), std::string("A2") + kSecondUid);
}

// One option scenario: the controls clicked in order, the command radios expected enabled, the
// command expected chosen and whether the Slots field opens. PrintTo makes gtest print the case by
// name.
struct OptionCase {
  const char* name;
  std::vector<int> clicks;
  std::set<int> enabledCommands;
  int command;
  bool slotsOpen;

  friend void PrintTo(const OptionCase& shown, std::ostream* out) { *out << shown.name; }
};

class NfcOptionTest : public NfcPageTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(NfcOptionTest, OffersTheFirstCommandOfTheMode) {
  // None of these option clicks opens the UID list; only SDD does that.
  for (const int id : GetParam().clicks) ClickOn(id);
  EXPECT_EQ(Enabled(kCommandRadioIds), GetParam().enabledCommands);
  EXPECT_EQ(Page().RadioIndex(kSdd), GetParam().command);
  EXPECT_EQ(Page().IsControlEnabled(kSlots), GetParam().slotsOpen);
  EXPECT_FALSE(Page().IsControlEnabled(kUid));
}

// Passive starts checked, so one click switches to active mode, where only Attribute is offered
// whatever the rate. A second click returns to passive 106, which offers SDD. Passive 212 and 424
// offer Polling and open Slots. "TargetClearedStartsOver" shows that the rate chosen before Target
// returns once Target is cleared.
INSTANTIATE_TEST_SUITE_P(
    Options, NfcOptionTest,
    ::testing::Values(
        OptionCase{"Active", {kPassive}, {kAttribute}, nfc::kAttribute, false},
        OptionCase{"Passive106", {kPassive, kPassive}, {kSdd}, nfc::kSdd, false},
        OptionCase{"Passive212", {kRate212}, {kPolling}, nfc::kPolling, true},
        OptionCase{"Passive424", {kRate424}, {kPolling}, nfc::kPolling, true},
        OptionCase{"BackTo106", {kRate424, kRate106}, {kSdd}, nfc::kSdd, false},
        OptionCase{
            "ActiveIgnoresTheRate", {kPassive, kRate212}, {kAttribute}, nfc::kAttribute, false},
        OptionCase{
            "ActiveAfterPolling", {kRate212, kPassive}, {kAttribute}, nfc::kAttribute, false},
        OptionCase{"AdvancedOffersSdd", {kAdvanced}, {kSdd}, nfc::kSdd, false},
        OptionCase{"AdvancedClearedClosesSelect", {kAdvanced, kAdvanced}, {kSdd}, nfc::kSdd, false},
        OptionCase{"TargetClearedStartsOver",
                   {kRate212, kTarget, kTarget},
                   {kPolling},
                   nfc::kPolling,
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// With 212 chosen, checking Target clears the command group (index -1), disables mode, rate,
// Connect and data, hides the send controls and shows Save in. Clearing Target brings back the
// passive send controls and hides Save in again.
TEST_F(NfcPageTest, TargetTradesTheFileToSendForTheReceiveFolder) {
  ClickOn(kRate212);
  ClickOn(kTarget);
  EXPECT_THAT(Enabled(kCommandRadioIds), IsEmpty());
  EXPECT_EQ(Page().RadioIndex(kSdd), -1);
  for (const int id : {kPassive, kRate106, kRate212, kRate424, kConnect, kData, kSlots, kUid}) {
    EXPECT_FALSE(Page().IsControlEnabled(id)) << id;
  }
  for (const int id : {kFileToSendLabel, kFileToSend, kBrowseFile, kSend, kTransferProgress}) {
    EXPECT_FALSE(Page().IsControlShown(id)) << id;
  }
  for (const int id : {kSaveInLabel, kSaveIn, kBrowseFolder}) {
    EXPECT_TRUE(Page().IsControlShown(id) && Page().IsControlEnabled(id)) << id;
  }

  ClickOn(kTarget);
  for (const int id : {kPassive, kRate106, kConnect, kData, kFileToSend, kBrowseFile, kSend}) {
    EXPECT_TRUE(Page().IsControlShown(id) && Page().IsControlEnabled(id)) << id;
  }
  EXPECT_TRUE(Page().IsControlShown(kFileToSendLabel));
  for (const int id : {kSaveInLabel, kSaveIn, kBrowseFolder}) {
    EXPECT_FALSE(Page().IsControlShown(id)) << id;
  }
}

// Execute before Set Protocol only shows a message. Set Protocol sends exactly three payloads, and
// a cleared command group gets its own message, spelled as the page shows it.
TEST_F(NfcPageTest, ExecuteWantsTheProtocolAndACommandAndAloneRunsOnlyTheDataExchange) {
  ClickOn(kExecute);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol"));
  ClickOn(kSetProtocol);
  EXPECT_THAT(board.Payloads(), ElementsAre("00F", "1000210131", "D403D4F0"));
  Page().SetRadioIndex(kSdd, -1);
  ClickOn(kExecute);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Please, set Protocol", "Pleasse, select Command"));

  // Without "Advanced" any other command does nothing.
  Page().SetRadioIndex(kSdd, nfc::kSdd);
  // Without Advanced, SDD sends nothing, so the count stays at the three setup payloads.
  ClickOn(kExecute);
  EXPECT_EQ(board.Payloads().size(), 3U);
  Page().SetItemText(kData, "AB");
  Page().SetRadioIndex(kSdd, nfc::kDataExchange);
  ClickOn(kExecute);
  // The data field's "AB" ends the payload as "4142". The command stays on Data Exchange and no
  // new message box appears.
  EXPECT_EQ(board.Payloads().back(), "D408D4160000044142");
  EXPECT_EQ(Page().RadioIndex(kSdd), nfc::kDataExchange);
  EXPECT_EQ(boxes.shown.size(), 2U);
}

// One command of the sequence. `opened` is measured with every sequence control first closed and
// `closed` with every one first open. `next` is the command chosen afterwards, and `connected` is
// the expected link flag, with -1 meaning the flag is neither set up nor checked.
struct SequenceCase {
  const char* name;
  int command;
  std::map<std::string, std::string> answers;  // besides the fixture's
  std::set<int> opened;                        // from every control closed
  std::set<int> closed;                        // from every control open
  int next;
  int connected;  // -1: not concerned

  friend void PrintTo(const SequenceCase& shown, std::ostream* out) { *out << shown.name; }
};

class NfcSequenceTest : public NfcPageTest, public ::testing::WithParamInterface<SequenceCase> {
 protected:
  // Runs the command with the sequence's controls all open or all closed (and the link in the
  // state the command changes), and returns those open afterwards.
  std::set<int> RunFrom(bool open) {
    // Forces a known starting state, so the result shows exactly which controls this one command
    // opens or closes.
    for (const int id : kSequenceIds) Page().EnableControl(id, open);
    if (GetParam().connected >= 0) {
      // Starts the flag at the opposite of the expected value. For Attribute, which expects 1, the
      // flag starts at 0, so an unchanged flag would fail.
      SetNfcConnectedFlag(1 - GetParam().connected);
    }
    Page().SetRadioIndex(kSdd, GetParam().command);
    ClickOn(kExecute);
    EXPECT_EQ(Page().RadioIndex(kSdd), GetParam().next);
    if (GetParam().connected >= 0) {
      EXPECT_EQ(NfcConnectedFlag(), GetParam().connected);
      EXPECT_EQ(Colour(kConnectedIndicator), GetParam().connected != 0 ? kGreen : kRed);
      EXPECT_EQ(Page().ItemText(kConnect), GetParam().connected != 0 ? "Disconnect" : "Connect");
    }
    return Enabled(kSequenceIds);
  }
};

TEST_P(NfcSequenceTest, OpensClosesAndOffersTheNextCommand) {
  ClickOn(kSetProtocol);
  // Advanced must be on, or commands other than Data Exchange send nothing.
  ClickOn(kAdvanced);
  // Select addresses a UID that SDD found.
  ClickOn(kExecute);
  // Select's cases need the two UIDs that SDD lists.
  ASSERT_EQ(Page().ComboCount(kUid), 2);
  // The case's overrides are applied only after the setup SDD, so an override such as "A001" →
  // "[]" cannot empty the list this test relies on.
  for (const auto& [prefix, reply] : GetParam().answers) board.Answer(prefix, reply);
  Page().SetItemText(kData, "AB");
  const std::size_t sent = board.Payloads().size();

  EXPECT_EQ(RunFrom(false), GetParam().opened);
  // Every sequence control not in `closed` must still be open after running from all open.
  std::set<int> stayOpen(kSequenceIds.begin(), kSequenceIds.end());
  for (const int id : GetParam().closed) stayOpen.erase(id);
  EXPECT_EQ(RunFrom(true), stayOpen);
  // Each run sends exactly one payload, so the two runs add two.
  EXPECT_EQ(board.Payloads().size(), sent + 2);
  EXPECT_THAT(boxes.shown, IsEmpty());
}

// An empty SDD answer opens only the UID list and leaves SDD chosen. A Select answer other than
// "[20]" opens nothing and falls back to SDD. Attribute sets the link flag to 1 and Deselect sets
// it to 0.
INSTANTIATE_TEST_SUITE_P(
    Commands, NfcSequenceTest,
    ::testing::Values(
        SequenceCase{"SddFindsTwo", nfc::kSdd, {}, {kUid, kSelect}, {}, nfc::kSelect, -1},
        SequenceCase{"SddFindsNone", nfc::kSdd, {{"A001", "[]"}}, {kUid}, {}, nfc::kSdd, -1},
        SequenceCase{
            "SelectSelects", nfc::kSelect, {}, {kAttribute}, {kSelect, kSdd}, nfc::kAttribute, -1},
        SequenceCase{
            "SelectAnswersOtherwise", nfc::kSelect, {{"A2", "[21]"}}, {}, {kSelect}, nfc::kSdd, -1},
        SequenceCase{"Polling", nfc::kPolling, {}, {kAttribute}, {}, nfc::kAttribute, -1},
        SequenceCase{"Attribute",
                     nfc::kAttribute,
                     {},
                     {kDataExchange, kDeselect, kData, kSend, kBrowseFile},
                     {kPolling, kWakeUp, kRelease, kUid},
                     nfc::kDataExchange,
                     1},
        SequenceCase{"WakeUp",
                     nfc::kWakeUp,
                     {},
                     {kAttribute, kParameterSelection, kDataExchange},
                     {kWakeUp, kDeselect, kRelease},
                     nfc::kDataExchange,
                     -1},
        SequenceCase{"ParameterSelection",
                     nfc::kParameterSelection,
                     {},
                     {kDataExchange, kRelease},
                     {kWakeUp, kParameterSelection, kDeselect},
                     nfc::kDataExchange,
                     -1},
        SequenceCase{"DataExchange",
                     nfc::kDataExchange,
                     {},
                     {kDataExchange, kDeselect},
                     {kWakeUp, kParameterSelection, kRelease},
                     nfc::kDataExchange,
                     -1},
        SequenceCase{"Deselect",
                     nfc::kDeselect,
                     {},
                     {kWakeUp, kRelease},
                     {kAttribute, kParameterSelection, kDataExchange, kDeselect},
                     nfc::kRelease,
                     0},
        SequenceCase{"Release",
                     nfc::kRelease,
                     {},
                     {kSdd},
                     {kAttribute, kWakeUp, kParameterSelection, kDataExchange, kDeselect, kRelease},
                     nfc::kSdd,
                     -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NfcPageTest, ConnectActivatesTheFirstTargetAndDisconnectEndsTheLink) {
  // Connect runs the whole chain by itself: protocol setup, SDD, Select of the first UID, then a
  // "D411" payload carrying the template CID.
  ClickOn(kConnect);
  EXPECT_THAT(board.Payloads(),
              ElementsAre("00F", "1000210131", "D403D4F0", "A001", std::string("A2") + kFirstUid,
                          "D411D4000123456789ABCDEF012301080804"));
  // Connect leaves the page ready for data exchange: the button reads Disconnect, the flag is 1,
  // the indicator is green, the UID list is filled and the send controls are open.
  EXPECT_EQ(Page().ItemText(kConnect), "Disconnect");
  EXPECT_EQ(NfcConnectedFlag(), 1);
  EXPECT_EQ(Colour(kConnectedIndicator), kGreen);
  EXPECT_EQ(Page().RadioIndex(kSdd), nfc::kDataExchange);
  EXPECT_EQ(Page().ComboCount(kUid), 2);
  EXPECT_EQ(Page().ItemText(kUidCount), "2");
  for (const int id : {kData, kSend, kBrowseFile}) EXPECT_TRUE(Page().IsControlEnabled(id)) << id;
  EXPECT_THAT(boxes.shown, IsEmpty());

  // The data exchange goes out from here without "Advanced".
  Page().SetItemText(kData, "AB");
  // Once connected, Execute sends Data Exchange even though Advanced is off.
  ClickOn(kExecute);
  EXPECT_EQ(board.Payloads().back(), "D408D4160000044142");

  // Disconnect sends two payloads, then resets the button, flag, indicator and chosen command, and
  // closes the commands that need a link.
  ClickOn(kConnect);
  const auto payloads = board.Payloads();
  EXPECT_THAT(std::vector(payloads.end() - 2, payloads.end()),
              ElementsAre("D404D40801", "D404D40A01"));
  EXPECT_EQ(Page().ItemText(kConnect), "Connect");
  EXPECT_EQ(NfcConnectedFlag(), 0);
  EXPECT_EQ(Colour(kConnectedIndicator), kRed);
  EXPECT_EQ(Page().RadioIndex(kSdd), nfc::kSdd);
  for (const int id : {kAttribute, kWakeUp, kParameterSelection, kDataExchange, kDeselect, kRelease,
                       kData, kSend, kBrowseFile}) {
    EXPECT_FALSE(Page().IsControlEnabled(id)) << id;
  }
}

// One way Connect can fail: the board overrides, the message expected and how many SDD ("A001")
// and Select ("A2") payloads go out.
struct ConnectFailure {
  const char* name;
  std::map<std::string, std::string> answers;
  const char* message;
  std::size_t sdds;
  std::size_t selects;

  friend void PrintTo(const ConnectFailure& shown, std::ostream* out) { *out << shown.name; }
};

class NfcConnectFailureTest : public NfcPageTest,
                              public ::testing::WithParamInterface<ConnectFailure> {};

// Connect tries five times. With no target, no Select is sent. With an unreadable Select answer,
// each of the five tries sends both. In every case the "D411" step never goes out and the link
// stays down.
TEST_P(NfcConnectFailureTest, TriesFiveTimesThenSaysWhyAndLeavesTheLinkAlone) {
  for (const auto& [prefix, reply] : GetParam().answers) board.Answer(prefix, reply);
  ClickOn(kConnect);
  EXPECT_EQ(PayloadsStartingWith("A001").size(), GetParam().sdds);
  EXPECT_EQ(PayloadsStartingWith("A2").size(), GetParam().selects);
  EXPECT_THAT(PayloadsStartingWith("D411"), IsEmpty());
  EXPECT_THAT(boxes.Texts(), ElementsAre(GetParam().message));
  EXPECT_EQ(Page().ItemText(kConnect), "Connect");
  EXPECT_EQ(NfcConnectedFlag(), 0);
  EXPECT_EQ(Colour(kConnectedIndicator), kRed);
  EXPECT_FALSE(Page().IsControlEnabled(kSend));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, NfcConnectFailureTest,
    ::testing::Values(
        ConnectFailure{"NoTarget", {{"A001", "[]"}}, "No target found", 5, 0},
        ConnectFailure{
            "SelectAnswerWithoutBracket", {{"A2", "no answer"}}, "Set new target CID number", 5, 5},
        ConnectFailure{"SelectAnswerNotHex", {{"A2", "[2X]"}}, "Set new target CID number", 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NfcPageTest, SendsTheChosenFileWithTheIndicatorAndTheProgressBar) {
  // Connect first, because Send stays disabled until the link is up.
  ClickOn(kConnect);
  const auto path = dir.Path() / "a.bin";
  std::ofstream(path, std::ios::binary) << std::string(300, 'x');
  // The scripted dialog returns this path when Browse opens the file chooser.
  boxes.chosenFile = path.string();
  ClickOn(kBrowseFile);
  EXPECT_THAT(boxes.fileFilters, ElementsAre("All Files (*.*)|*.*||"));
  EXPECT_EQ(Page().ItemText(kFileToSend), path.string());

  struct Seen {
    int value;
    bool shown;
    QColor transmitting;
  };
  // Records the bar's visibility and the indicator colour at each progress value, not only at the
  // end.
  std::vector<Seen> seen;
  auto* bar = Page().ControlAs<QProgressBar>(kTransferProgress);
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
    seen.push_back(
        {value, Page().IsControlShown(kTransferProgress), Colour(kTransmittingIndicator)});
  });
  const std::size_t before = board.Payloads().size();
  ClickOn(kSend);

  // The header, four full packets and the last four bytes.
  const auto payloads = board.Payloads();
  // 300 bytes go out as 4 packets of 74 bytes (296) and a last packet of 4, plus the header,
  // making six payloads.
  ASSERT_EQ(payloads.size(), before + 6);
  // The header carries only the file name and the size, not the folder. C022 counts its 34 hex
  // digits, and 4008 in the last payload counts 8.
  EXPECT_EQ(payloads[before], "D417D41600C022" + BytesToHex("<<FILE>>a.bin;300"));
  EXPECT_EQ(payloads.back(), "D40AD41600400878787878");
  ASSERT_FALSE(seen.empty());
  // The bar runs from 0 to 99, and for every value in between it is shown and the indicator is
  // green.
  EXPECT_EQ(seen.front().value, 0);
  EXPECT_EQ(seen.back().value, 99);
  for (const Seen& step : seen) {
    EXPECT_TRUE(step.shown) << step.value;
    EXPECT_EQ(step.transmitting, kGreen) << step.value;
  }
  // After the transfer the bar is hidden, the indicator is back to red and the file log says no
  // retries were needed.
  EXPECT_FALSE(Page().IsControlShown(kTransferProgress));
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  EXPECT_THAT(FileLog(), Contains("    No retries."));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(NfcPageTest, SendWantsAFileItCanOpen) {
  ClickOn(kConnect);
  // An empty file field gives "Select a file".
  ClickOn(kSend);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Select a file"));
  const std::string missing = (dir.Path() / "missing.bin").string();
  Page().SetItemText(kFileToSend, missing);
  const std::size_t before = board.Payloads().size();
  // A path that cannot be opened gives its own message, and no payload is sent for it.
  ClickOn(kSend);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Select a file", "Can not open " + missing));
  EXPECT_EQ(board.Payloads().size(), before);
}

TEST_F(NfcPageTest, TargetReceivesAFileIntoSaveInAndShowsAMessage) {
  // A target board's answers to the page's "D410" and "D411" come over the air, not back.
  board.Answer("D41", "");
  // The receive folder must already exist.
  const auto folder = dir.Path() / "received";
  std::filesystem::create_directory(folder);
  ClickOn(kTarget);
  // Typed with key clicks, so the page's edit handling sees the folder as user input.
  QTest::keyClicks(Page().ControlAs<QLineEdit>(kSaveIn), QString::fromStdString(folder.string()));
  ClickOn(kSetProtocol);
  // In Target mode, Set Protocol sends the CID in a "D40D" payload and starts the receive timer.
  EXPECT_EQ(board.Payloads().back(), "D40DD40C0123456789ABCDEF0123");
  ASSERT_TRUE(Page().IsTimerRunning(kReceiveTimer));

  // A header packet (flags 0xC000) and a data packet (0x4000) arrive in one read. The page writes
  // the data under the header's file name into Save in, then turns the indicator red again and
  // hides the bar.
  board.Emit(Item(0xC000, "<<FILE>>got.bin;5") + Item(0x4000, "hello"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder / "got.bin"); }));
  std::ifstream received(folder / "got.bin", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(received), {}), "hello");
  EXPECT_EQ(NfcTransmittingFlag(), 0);
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  EXPECT_FALSE(Page().IsControlShown(kTransferProgress));

  // "[s1]" from the board sets the connected flag and turns the indicator green.
  board.Emit("[s1]");
  ASSERT_TRUE(WaitFor([] { return NfcConnectedFlag() == 1; }));
  EXPECT_EQ(Colour(kConnectedIndicator), kGreen);

  // A packet with flags 0 is a message, and its text lands in the Data field.
  board.Emit(Item(0, "Hi there"));
  ASSERT_TRUE(WaitFor([&] { return Page().ItemText(kData) == "Hi there"; }));
  // Each packet is accepted: the header, the file's bytes, the message.
  ASSERT_TRUE(WaitFor([&] { return PayloadsStartingWith("D41").size() == 3; }));
  EXPECT_THAT(PayloadsStartingWith("D41"), ElementsAre("D410", "D410", "D410"));
  EXPECT_EQ(Colour(kTransmittingIndicator), kRed);
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(NfcPageTest, AFolderTypedWhileReceivingTakesTheNextFile) {
  board.Answer("D41", "");
  const auto first = dir.Path() / "first";
  const auto second = dir.Path() / "second";
  std::filesystem::create_directory(first);
  std::filesystem::create_directory(second);
  ClickOn(kTarget);
  QTest::keyClicks(Page().ControlAs<QLineEdit>(kSaveIn), QString::fromStdString(first.string()));
  ClickOn(kSetProtocol);
  ASSERT_TRUE(Page().IsTimerRunning(kReceiveTimer));

  auto* saveIn = Page().ControlAs<QLineEdit>(kSaveIn);
  saveIn->selectAll();
  // The folder is replaced after the timer has started, and the file still lands in the new
  // folder. The page reads the field when the file arrives, not when Set Protocol was clicked.
  QTest::keyClicks(saveIn, QString::fromStdString(second.string()));
  board.Emit(Item(0xC000, "<<FILE>>got.bin;5") + Item(0x4000, "hello"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(second / "got.bin"); }));
  EXPECT_FALSE(std::filesystem::exists(first / "got.bin"));
}

TEST_F(NfcPageTest, BrowseChoosesTheReceiveFolderAndCancelKeepsTheFieldsFolder) {
  const auto folder = dir.Path() / "inbox";
  std::filesystem::create_directory(folder);
  // The chooser's answer is compared in cleaned form, as QDir::cleanPath gives it.
  const QString chosen = QDir::cleanPath(QString::fromStdString(folder.string()));
  ClickOn(kTarget);
  // The chooser is modal: it is answered from inside its own event loop.
  bool accept = true;
  QTimer poll;
  // Polls every 5 ms until the chooser is the active modal widget, because the click below does
  // not return until the chooser closes. The timer stops itself, so it is restarted before each
  // Browse.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<gui::FolderChooser*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    poll.stop();
    if (!accept) {
      chooser->reject();
      return;
    }
    // Selects the folder and presses OK, the way a user would accept the chooser.
    EXPECT_TRUE(chooser->SelectFolder(chosen));
    chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });

  poll.start(5);
  ClickOn(kBrowseFolder);
  EXPECT_EQ(Page().ItemText(kSaveIn), chosen.toStdString());
  EXPECT_EQ(NfcParams().folderName, chosen.toStdString());

  // After a cancel, both the field and the shared folder name keep the field's existing text.
  Page().SetItemText(kSaveIn, "elsewhere");
  accept = false;
  poll.start(5);
  ClickOn(kBrowseFolder);
  EXPECT_EQ(Page().ItemText(kSaveIn), "elsewhere");
  EXPECT_EQ(NfcParams().folderName, "elsewhere");
}

// The target listens until the chip is set up for something else; showing another page alone
// changes nothing on the board.
TEST_F(NfcPageTest, TheReceiveTimerStopsWhenTheChipIsSetUpAnewNotWhenThePageIsLeft) {
  ClickOn(kTarget);
  ClickOn(kSetProtocol);
  EXPECT_TRUE(Page().IsTimerRunning(kReceiveTimer));
  // Clearing Target and setting the protocol again stops listening.
  ClickOn(kTarget);
  ClickOn(kSetProtocol);
  EXPECT_FALSE(Page().IsTimerRunning(kReceiveTimer));

  ClickOn(kTarget);
  ClickOn(kSetProtocol);
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  ClickTab(gui::PageIndex(gui::PageKind::kFindTags));
  // Lets the event loop run, so a timer that a page switch had stopped would show up as stopped.
  QTest::qWait(100);
  EXPECT_TRUE(Page().IsTimerRunning(kReceiveTimer));
  // A tag search sets the chip up for each protocol it polls.
  gui::Dialog& findTags = PageAt(gui::PageIndex(gui::PageKind::kFindTags));
  Click(findTags, gui::tabfindtags::kRun);
  // The Find Tags run sets the chip up for other protocols, which stops the NFC page's receive
  // timer.
  EXPECT_TRUE(WaitFor([&] { return !Page().IsTimerRunning(kReceiveTimer); }));
  Click(findTags, gui::tabfindtags::kRun);
}

TEST_F(NfcPageTest, SaveInShowsTheFolderATestProgramChose) {
  // Written straight into the shared parameters; the field picks it up only when the page is shown
  // again.
  NfcParams().folderName = (dir.Path() / "chosen").string();
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  ClickTab(gui::PageIndex(gui::PageKind::kNfc));
  EXPECT_EQ(Page().ItemText(kSaveIn), NfcParams().folderName);
}

TEST_F(NfcPageTest, OtherPagesSetTheChipUpAgain) {
  ClickOn(kConnect);
  ASSERT_EQ(NfcProtocolActiveFlag(), 1);
  const std::size_t before = board.Payloads().size();
  // Showing the 14443A page clears the NFC protocol flag but sends nothing to the board.
  ClickTab(gui::PageIndex(gui::PageKind::k14443A));
  EXPECT_EQ(NfcProtocolActiveFlag(), 0);
  // Showing the FeliCa page sends exactly these three payloads, and the NFC send controls are
  // closed afterwards.
  ClickTab(gui::PageIndex(gui::PageKind::kFeliCa));
  const auto payloads = board.Payloads();
  EXPECT_THAT(std::vector(payloads.begin() + static_cast<std::ptrdiff_t>(before), payloads.end()),
              ElementsAre("00F", "100021", "100001"));
  for (const int id : {kData, kSend, kBrowseFile}) EXPECT_FALSE(Page().IsControlEnabled(id)) << id;
}

}  // namespace
}  // namespace corvex
