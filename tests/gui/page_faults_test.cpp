// Every page against a faulty corvex-board: replies dropped, garbled, split, late, and a board
// that exits in the middle of a run. Each table names the fault and what the user then sees;
// every row ends with Exit, which must find the window alive and close a complete log file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hang_watchdog.h"
#include "interactive_process.h"
#include "link/link.h"
#include "log/log.h"
#include "pages/tab14443a.h"
#include "pages/tab14443b.h"
#include "pages/tab15693.h"
#include "pages/tabfelica.h"
#include "pages/tabfindtags.h"
#include "pages/tabnfc.h"
#include "pages/tabregisters.h"
#include "pages/tabtest.h"
#include "protocol_page_fixture.h"
#include "protocols/iso15693/requests.h"
#include "tabs/page_kind.h"
#include "text/sha256.h"

namespace corvex {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;

// A reply that never begins costs this much instead of the 42.5 s that a read of 2100
// characters waits under the normal time-outs; a reply that has begun still ends after its
// 100 ms of silence, as without the limit.
constexpr int kReplyWaitMs = 400;
// The rows named RepliesSplitAndLate send every reply 120 ms late (beyond the 100 ms of silence
// that ends a reply, within the wait for one to begin) and in two pieces 30 ms apart (within that
// silence): each still reads as one reply.

// Far beyond what any row takes with the limit above: a row that gets there hangs.
constexpr auto kRowLimit = 30s;

// Stand in row texts for the port's device path, for it with the device it led to while the
// board ran, and for the test's own directory.
constexpr std::string_view kDevice = "$COM3";
constexpr std::string_view kLostDevice = "$LOST";
constexpr std::string_view kDir = "$DIR";

// One fault of the board's and what the user sees of it.
struct FaultRow {
  const char* name;                // the fault, as the test's name shows it
  std::vector<std::string> board;  // corvex-board's fault options
  std::vector<std::string> boxes;  // message boxes, in order, before Exit
  std::vector<std::string> run;    // lines that follow one another somewhere in the log file
  std::vector<std::string> shown;  // what the page's controls show afterwards
  bool boardGone = false;          // the board has exited by the end of the row
};

std::string RowName(const ::testing::TestParamInfo<FaultRow>& info) { return info.param.name; }
void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

// Whether `run` stands in `log` as consecutive lines.
bool HasRun(const std::vector<std::string>& log, const std::vector<std::string>& run) {
  return run.empty() || std::ranges::search(log, run).begin() != log.end();
}

// The board's faults on COM3 with a window that waits kReplyWaitMs for a reply to begin, under
// a watchdog; each row ends with Exit and what it leaves in the log file.
template <typename Base>
class FaultTable : public Base, public ::testing::WithParamInterface<FaultRow> {
 protected:
  using Base::Base;

  void SetUp() override { SetReplyWaitLimit(kReplyWaitMs); }

  [[nodiscard]] std::string Device() const { return (this->dir.Path() / "COM3").string(); }

  [[nodiscard]] std::vector<std::string> Resolved(std::vector<std::string> lines) const {
    for (std::string& line : lines) {
      if (const auto at = line.find(kLostDevice); at != std::string::npos) {
        line.replace(at, kLostDevice.size(), Device() + " -> " + this->BoardDevice());
      }
      if (const auto at = line.find(kDevice); at != std::string::npos) {
        line.replace(at, kDevice.size(), Device());
      }
      if (const auto at = line.find(kDir); at != std::string::npos) {
        line.replace(at, kDir.size(), this->dir.Path().string());
      }
    }
    return lines;
  }

  // The boxes and the page as the row states them; then Exit, the log run, and the file closed
  // after the exit text: sent, or with the board gone, the port that could not be opened for it.
  void ExpectRowEnd(const std::vector<std::string>& shown) {
    const FaultRow& row = GetParam();
    EXPECT_THAT(this->boxes.Texts(), ElementsAreArray(Resolved(row.boxes)));
    EXPECT_THAT(shown, ElementsAreArray(Resolved(row.shown)));
    const std::size_t boxesBeforeExit = this->boxes.shown.size();
    const std::vector<std::string> log = this->ExitAndReadClosedLog();
    EXPECT_TRUE(HasRun(log, Resolved(row.run))) << ::testing::PrintToString(log);
    ASSERT_FALSE(log.empty());
    if (row.boardGone) {
      ASSERT_GE(log.size(), 4U);
      EXPECT_THAT(std::vector(log.end() - 4, log.end() - 1),
                  ElementsAreArray({"--> 00F", "COM3", "Failed to open port COM3"}));
      EXPECT_EQ(log.back(), "COM3 (" + Device() + "): missing");
      EXPECT_THAT(std::vector(this->boxes.shown.begin() + boxesBeforeExit, this->boxes.shown.end()),
                  ::testing::ElementsAre(
                      ::testing::Field(&testing::ShownBox::text, "Failed to open port COM3")));
    } else {
      EXPECT_EQ(log.back(), "--> 00F");
      EXPECT_EQ(this->boxes.shown.size(), boxesBeforeExit);
    }
  }
};

// What a command's exchange leaves in the log when its reply is lost, and when the board has
// gone before it: the loss reported once, the port tried again for each later exchange.
std::vector<std::string> TimedOut(std::string frame) {
  return {std::move(frame), "*** Read TIMEOUT ***"};
}
std::vector<std::string> LostBefore(std::string frame) {
  return {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again",
          std::move(frame), "COM3", "Failed to open port COM3", "COM3 ($COM3): missing"};
}

// ---- "15693": Set Protocol (four exchanges), Inventory, then Read Single Block addressed.

constexpr std::string_view k15693Field = R"({"tags": [
  {"type": "15693", "uid": "E00700000000AB02", "dsfid": "00", "afi": "00", "block_size": 4,
   "rssi": "5B", "blocks": ["00000000", "0A0B0C0D"]},
  {"type": "15693", "uid": "E016000000C0FFEC", "dsfid": "5D", "afi": "A2", "block_size": 4,
   "rssi": "2A", "blocks": ["00000000", "CAFEF00D"]}
]})";
const std::string kInventoryFrame = "--> 010B000304140401000000";
const std::string kReadBlockFrame = "--> 0113000304182020ECFFC000000016E0010000";
const std::string kInventoryReply =
    "<-- [][][02AB0000000007E0,5B][][][][][][][][][][ECFFC000000016E0,2A][][][]";

class Page15693FaultTest : public FaultTable<testing::ProtocolPageFixture> {
 protected:
  Page15693FaultTest() : FaultTable(gui::PageKind::k15693, gui::kExecuteId) {}
};

TEST_P(Page15693FaultTest, InventoryThenReadBlock) {
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  OpenOn(k15693Field, GetParam().board);
  Click(Page(), gui::kSetProtocolId);
  Execute(gui::kCommandRadioIds.at(kInventory15693));
  const std::string rows = std::to_string(Page().ListRowCount(gui::kInventoryListId));
  const std::string uidCount = Page().ItemText(gui::kUidCountId);
  Click(Page(), gui::kAddressedFlagId);
  Click(Page(), gui::kCommandRadioIds.at(kReadSingleBlock15693));
  Page().SetItemText(gui::kUidId, "E016000000C0FFEC");
  Page().SetItemText(gui::kFirstBlockId, "01");
  Click(Page(), gui::kExecuteId);
  ExpectRowEnd({rows, uidCount, Page().ItemText(gui::kDataId)});
}

// Shown: inventory list rows, UID count, Data after Read Single Block.
const FaultRow k15693Rows[] = {
    {"DroppedInventoryReply",
     {"--drop-every", "5"},
     {},
     {kInventoryFrame, "*** Read TIMEOUT ***", kReadBlockFrame, "<-- [000DF0FECA]"},
     {"0", "0", "CAFEF00D"}},
    {"GarbledInventoryReply",
     {"--garble-every", "5"},
     {},
     {kInventoryFrame,
      R"(<-- Z\Z\Z13@C1111111116D1-4C\Z\Z\Z\Z\Z\Z\Z\Z\Z\ZDBGGB111111107D1-3@\Z\Z\Z\)"},
     {"0", "0", "CAFEF00D"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {kInventoryFrame, kInventoryReply},
     {"2", "2", "CAFEF00D"}},
    {"BoardExitsAfterSetProtocol",
     {"--exit-after", "4"},
     {"Failed to open port COM3", "Failed to open port COM3"},
     {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again",
      kInventoryFrame, "COM3", "Failed to open port COM3", "COM3 ($COM3): missing", kReadBlockFrame,
      "COM3", "Failed to open port COM3", "COM3 ($COM3): missing"},
     {"0", "", ""},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, Page15693FaultTest, ::testing::ValuesIn(k15693Rows), RowName);

// ---- "14443A", "14443B", "FeliCa": Set Protocol, then the page's first command (Anticollision,
// Request, Polling) with one card in the field.

struct CardPage {
  gui::PageKind kind;
  int setProtocol;
  int execute;
  std::string_view field;
  std::vector<int> shown;         // the controls whose texts a row states
  std::span<const int> commands;  // the command radios
};

class CardPageFaultTest : public FaultTable<testing::ProtocolPageFixture> {
 protected:
  explicit CardPageFaultTest(const CardPage& page)
      : FaultTable(page.kind, page.execute), page_(page) {}

  void SetProtocolAndExecute() {
    OpenOn(page_.field, GetParam().board);
    Click(Page(), page_.setProtocol);
    Click(Page(), page_.execute);
    std::vector<std::string> shown;
    for (const int id : page_.shown) shown.push_back(Page().ItemText(id));
    // The commands the page offers next, by their positions.
    std::string offered = "commands ";
    for (std::size_t i = 0; i < page_.commands.size(); ++i) {
      if (Page().IsControlEnabled(page_.commands[i])) offered += std::to_string(i);
    }
    shown.push_back(offered);
    ExpectRowEnd(shown);
  }

 private:
  const CardPage& page_;
};

// Shown: UID count, UID, the commands offered.
const CardPage k14443A = {gui::PageKind::k14443A,
                          gui::tab14443a::kSetProtocol,
                          gui::tab14443a::kExecute,
                          R"({"tags": [{"type": "14443A", "uid": "11223344", "sak": "08"}]})",
                          {gui::tab14443a::kUidCount, gui::tab14443a::kUid},
                          gui::tab14443a::kCommandRadioIds};
const std::string kAnticollisionFrame = "--> 0109000304A0010000";

class Page14443AFaultTest : public CardPageFaultTest {
 protected:
  Page14443AFaultTest() : CardPageFaultTest(k14443A) {}
};
TEST_P(Page14443AFaultTest, Anticollision) { SetProtocolAndExecute(); }

const FaultRow k14443ARows[] = {
    {"DroppedAnticollisionReply",
     {"--drop-every", "5"},
     {},
     TimedOut(kAnticollisionFrame),
     {"0", "", "commands 0345"}},
    {"GarbledAnticollisionReply",
     {"--garble-every", "5"},
     {},
     {kAnticollisionFrame, R"(<-- Z0033225555\)"},
     {"0", "", "commands 0345"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {kAnticollisionFrame, "<-- [1122334444]"},
     {"1", "11223344", "commands 01"}},
    {"BoardExitsAfterSetProtocol",
     {"--exit-after", "4"},
     {"Failed to open port COM3"},
     LostBefore(kAnticollisionFrame),
     {"", "", "commands 0345"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, Page14443AFaultTest, ::testing::ValuesIn(k14443ARows), RowName);

// Shown: card count, PUPI, the commands offered.
const CardPage k14443B = {gui::PageKind::k14443B,
                          gui::tab14443b::kSetProtocol,
                          gui::tab14443b::kExecute,
                          R"({"tags": [{"type": "14443B", "atqb": "501122334400000001008111"}]})",
                          {gui::tab14443b::kCardCount, gui::tab14443b::kPupi},
                          gui::tab14443b::kCommandRadioIds};
const std::string kRequestFrame = "--> 0109000304B0040000";

class Page14443BFaultTest : public CardPageFaultTest {
 protected:
  Page14443BFaultTest() : CardPageFaultTest(k14443B) {}
};
TEST_P(Page14443BFaultTest, Request) { SetProtocolAndExecute(); }

const FaultRow k14443BRows[] = {
    {"DroppedRequestReply",
     {"--drop-every", "5"},
     {},
     TimedOut(kRequestFrame),
     {"0", "", "commands 0123"}},
    {"GarbledRequestReply",
     {"--garble-every", "5"},
     {},
     {kRequestFrame, R"(<-- Z410033225511111110119000\)"},
     {"0", "", "commands 0123"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {kRequestFrame, "<-- [501122334400000001008111]"},
     {"1", "11223344", "commands 0123"}},
    {"BoardExitsAfterSetProtocol",
     {"--exit-after", "4"},
     {"Failed to open port COM3"},
     LostBefore(kRequestFrame),
     {"", "", "commands 0"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, Page14443BFaultTest, ::testing::ValuesIn(k14443BRows), RowName);

// Shown: card count, IDm, the commands offered.
const CardPage kFeliCa = {
    gui::PageKind::kFeliCa,
    gui::tabfelica::kSetProtocol,
    gui::tabfelica::kExecute,
    R"({"tags": [{"type": "felica", "idm": "0102030405060708", "pmm": "1112131415161718"}]})",
    {gui::tabfelica::kCardCount, gui::tabfelica::kIdm},
    gui::tabfelica::kCommandRadioIds};
const std::string kPollingFrame = "--> 010900030444000000";
const std::string kPollingReply = "<-- [120101020304050607081112131415161718]";

class PageFeliCaFaultTest : public CardPageFaultTest {
 protected:
  PageFeliCaFaultTest() : CardPageFaultTest(kFeliCa) {}
};
TEST_P(PageFeliCaFaultTest, Polling) { SetProtocolAndExecute(); }

const FaultRow kFeliCaRows[] = {
    {"DroppedPollingReply",
     {"--drop-every", "6"},
     {},
     TimedOut(kPollingFrame),
     {"0", "", "commands 0"}},
    {"GarbledPollingReply",
     {"--garble-every", "6"},
     {},
     {kPollingFrame, R"(<-- Z031010131215141716190003020504070609\)"},
     {"0", "", "commands 0"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {kPollingFrame, kPollingReply},
     {"1", "0102030405060708", "commands 0"}},
    {"BoardExitsAfterSetProtocol",
     {"--exit-after", "5"},
     {"Failed to open port COM3"},
     LostBefore(kPollingFrame),
     {"", "", "commands 0"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, PageFeliCaFaultTest, ::testing::ValuesIn(kFeliCaRows), RowName);

// ---- "Registers": entering the page reads the three blocks, then a changed field is written
// (three reads and the write) and read back (three reads).

constexpr int kRegistersTab = 5;

class RegistersFaultTest : public FaultTable<testing::MainWindowFixture> {};

TEST_P(RegistersFaultTest, EnterWriteAndReadBack) {
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  StartBoard(3, GetParam().board);
  OpenMainWindow("COM3");
  ClickTab(kRegistersTab);
  gui::Dialog& page = PageAt(kRegistersTab);
  const std::string entered = page.ItemText(gui::kRegulatorControlId);
  page.SetItemText(gui::kRegulatorControlId, "07");
  Click(page, gui::kWriteRegistersId);
  page.SetItemText(gui::kRegulatorControlId, "");
  Click(page, gui::kReadRegistersId);
  ExpectRowEnd(
      {entered, page.ItemText(gui::kRegulatorControlId), page.ItemText(gui::kTxTimerHighId)});
}

// Shown: Regulator Control on entering the page and after the read back, TX timer high.
const std::string kRegistersFirstRead = "--> 010A0003041317000000";
const std::string kRegistersSecondRead = "--> 010A000304130C170000";
const FaultRow kRegistersRows[] = {
    // The Write ends at the read that failed: nothing is written, the next Read reads afresh.
    {"DroppedReplyOfWritesSecondRead",
     {"--drop-every", "5"},
     {},
     {kRegistersSecondRead, "*** Read TIMEOUT ***", kRegistersFirstRead},
     {"87", "87", "C2"}},
    {"GarbledReplyOfWritesSecondRead",
     {"--garble-every", "5"},
     {},
     {"expecting 12 words", kRegistersFirstRead},
     {"87", "87", "C2"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {"--> 010A000304100B070000"},
     {"87", "07", "C2"}},
    // Write and Read each stop at their first read; the field keeps what it was given.
    {"BoardExitsAfterEnteringThePage",
     {"--exit-after", "3"},
     {"Failed to open port COM3", "Failed to open port COM3"},
     {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again",
      "top update", kRegistersFirstRead, "COM3", "Failed to open port COM3",
      "COM3 ($COM3): missing", kRegistersFirstRead},
     {"87", "", "C2"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, RegistersFaultTest, ::testing::ValuesIn(kRegistersRows), RowName);

// ---- "Find tags": one round of the search over tags of all four kinds, then Stop. A box
// shown during the round keeps the event loop running for a while, as a real one does until it
// is closed, so that the search's timer comes due meanwhile.

class FindTagsFaultTest : public FaultTable<testing::MainWindowFixture> {};

TEST_P(FindTagsFaultTest, OneRoundThenStop) {
  using namespace gui::tabfindtags;
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  std::vector<std::string> board = {"--scenario",
                                    CORVEX_SOURCE_DIR "/examples/scenarios/find-tags.json"};
  board.insert(board.end(), GetParam().board.begin(), GetParam().board.end());
  StartBoard(3, board);
  OpenMainWindow("COM3");
  ClickTab(gui::PageIndex(gui::PageKind::kFindTags));
  auto& page = dynamic_cast<gui::CTabFindTags&>(PageAt(gui::PageIndex(gui::PageKind::kFindTags)));
  boxes.whileShown = [] { QTest::qWait(250); };
  Click(page, kRun);
  page.TagSearchTick(kSearchTimer);
  // A search that lost its port has stopped by itself.
  if (page.ItemText(kRun) == kStopCaption) Click(page, kRun);
  std::vector<std::string> shown;
  for (const int id : {kCount15693, kCount14443A, kCount14443B, kCountFeliCa, kRun}) {
    shown.push_back(page.ItemText(id));
  }
  shown.push_back(page.IsTimerRunning(kSearchTimer) ? "timer running" : "timer stopped");
  ExpectRowEnd(shown);
}

// Shown: the counts of ISO 15693, ISO 14443A, ISO 14443B and FeliCa, the Run button, the timer.
// A poll that fails shows the count 0 and the round goes on with the next protocol.
const std::string kFindTags14443BRequest = "--> 0109000304B0040000";
const std::string kFindTags14443BReply = "<-- [501122334400000001008111][50A1B2C3D412ABCD02917183]";
const FaultRow kFindTagsRows[] = {
    {"Dropped14443BRequestReply",
     {"--drop-every", "9"},
     {},
     TimedOut(kFindTags14443BRequest),
     {"3", "3", "0", "1", "Run", "timer stopped"}},
    // The sixth reply is ISO 14443A's anticollision, the twelfth FeliCa's polling.
    {"GarbledEverySixthReply",
     {"--garble-every", "6"},
     {},
     {"--> 0109000304A0010000",
      R"(<-- Z0033225555\Z15@0C38GB2E5D4G715\Z190033C2225544@@7766998@12\)"},
     {"3", "0", "2", "0", "Run", "timer stopped"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {kFindTags14443BRequest, kFindTags14443BReply},
     {"3", "3", "2", "1", "Run", "timer stopped"}},
    // Gone after FeliCa's first write: its next write reports the port, with no round started
    // inside the box, and the search stops there.
    {"BoardExitsMidRound",
     {"--exit-after", "10"},
     {"Failed to open port COM3"},
     {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again",
      "--> 010C000304100021011B0000", "COM3", "Failed to open port COM3", "COM3 ($COM3): missing",
      "Search stopped: port COM3 cannot be opened"},
     {"3", "3", "2", "0", "Run", "timer stopped"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, FindTagsFaultTest, ::testing::ValuesIn(kFindTagsRows), RowName);

// ---- "Test": a test program loaded with "New Test Program" and run with "Run TP": two
// registers read and checked, one sample reported.

constexpr std::string_view kRegisterProgram =
    "report\nsample new\nsend 1200\n? 01\nsend 1201\n? 02\nsample print\n";

class TestProgramFaultTest : public FaultTable<testing::MainWindowFixture> {};

TEST_P(TestProgramFaultTest, RunTp) {
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  std::ofstream(dir.Path() / "VELTA-sample-no.txt") << "5\n";
  std::ofstream(dir.Path() / "regs.tp") << kRegisterProgram;
  StartBoard(3, GetParam().board);
  OpenMainWindow("COM3");
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  gui::Dialog& page = PageAt(gui::PageIndex(gui::PageKind::kTest));
  boxes.chosenFile = (dir.Path() / "regs.tp").string();
  Click(page, gui::kNewTestProgramId);
  Click(page, gui::kRunTestProgramId);
  // The run's last line in the log, when it ended normally.
  const std::vector<std::string> log = FileLog();
  const auto ended = std::ranges::find_if(
      log, [](const std::string& line) { return line.starts_with("End of '"); });
  ExpectRowEnd({page.ItemText(gui::kSampleNumberId), dir.ReadFile("VELTA-sample-no.txt"),
                dir.ReadFile("VELTA-report.txt"), ended == log.end() ? "" : *ended});
}

// Shown: the Sample Number field, then the files "VELTA-sample-no.txt" and "VELTA-report.txt".
// A check against a reply lost or garbled fails and is counted; the run goes on to its end.
const std::string kRead1201 = "--> 010900030412010000";
const std::string kSampleWithOneError =
    "==================== SAMPLE 5 =================================\n"
    "\t\t\t==== SAMPLE   5 =====================\n"
    "\t\t\t=\t\t\t    1 errors  =\n"
    "\t\t\t=====================================\n\n";
const FaultRow kTestProgramRows[] = {
    {"DroppedSecondReply",
     {"--drop-every", "2"},
     {"***  ('02' expected)", "Sample 5 has 1 error  - check report"},
     {kRead1201, "*** Read TIMEOUT ***", "... ? 02", "***  ('02' expected)", "... sample print"},
     {"6", "6\n", kSampleWithOneError, "End of '$DIR/regs.tp' ***** 1 ERRORS"}},
    {"GarbledSecondReply",
     {"--garble-every", "2"},
     {"***  ('02' expected)", "Sample 5 has 1 error  - check report"},
     {kRead1201, R"(<-- Z13\)", "", "... ? 02", "***  ('02' expected)", "... sample print"},
     {"6", "6\n", kSampleWithOneError, "End of '$DIR/regs.tp' ***** 1 ERRORS"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {"Sample 5 has 0 error  - check report"},
     {kRead1201, "<-- [02]", "", "... ? 02", "... sample print"},
     {"6", "6\n",
      "==================== SAMPLE 5 =================================\n"
      "\t\t\t==== SAMPLE   5 =====================\n"
      "\t\t\t=\t\t\t    0 errors  =\n"
      "\t\t\t=====================================\n\n",
      "End of '$DIR/regs.tp'"}},
    // The send that cannot reach the board stops the run: no check, no sample print, no "End
    // of" line, and the sample number stays.
    {"BoardExitsAfterTheFirstCommand",
     {"--exit-after", "1"},
     {"Failed to open port COM3"},
     {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again", "... ? 01",
      "... send 1201", kRead1201, "COM3", "Failed to open port COM3", "COM3 ($COM3): missing",
      "--> 00F"},
     {"5", "5\n", "==================== SAMPLE 5 =================================\n", ""},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, TestProgramFaultTest, ::testing::ValuesIn(kTestProgramRows),
                         RowName);

// ---- Digitest: "Select pattern" on the Test page runs a pattern file against the digital
// test board behind the evaluation board.

class DigitestFaultTest : public FaultTable<testing::MainWindowFixture> {};

TEST_P(DigitestFaultTest, SelectPattern) {
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  const std::filesystem::path examples =
      std::filesystem::path(CORVEX_SOURCE_DIR) / "examples" / "digitest";
  std::filesystem::copy_file(examples / "logic.tpat", dir.Path() / "logic.tpat");
  std::vector<std::string> board = {"--scenario", (examples / "board.json").string()};
  board.insert(board.end(), GetParam().board.begin(), GetParam().board.end());
  StartBoard(3, board);
  OpenMainWindow("COM3");
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  gui::Dialog& page = PageAt(gui::PageIndex(gui::PageKind::kTest));
  for (const int id : {gui::kDigitestGroupId, gui::kSelectPatternId, gui::kErrorCountId}) {
    page.ShowControl(id);
  }
  boxes.chosenFile = (dir.Path() / "logic.tpat").string();
  Click(page, gui::kSelectPatternId);
  // The run hides frames from the pane and suspends it; however it ended, the pane is back.
  LogMessage("after the run");
  ExpectRowEnd(
      {page.ItemText(gui::kErrorCountId), dir.ReadFile("logic.tpat.out"), PaneLog().back()});
}

// Shown: the "Error count" field, the output file. A run that cannot get the board's signal list
// stops with its box and reports no count: the board was never tested. It still ends the test
// with "$", so the board is not left waiting in it.
const std::string kDigitestHeader =
    "# Gates, a delay and a counter behind the evaluation board (board.json).\n"
    "#>> Title: logic gates\n#>> Timestep: 10\n#>> Debug: 2\n";
const std::string kSignalListRequest = "--> 0108000304CC0000";
const std::string kNoSignalList = "No signal list from PCB for '$DIR/logic.tpat'";
const FaultRow kDigitestRows[] = {
    {"DroppedSignalListReply",
     {"--drop-every", "1"},
     {kNoSignalList},
     {kSignalListRequest, "COM3", "*** Read TIMEOUT ***", kNoSignalList, "--> $",
      "*** Read TIMEOUT ***", "after the run"},
     {"", kDigitestHeader, "after the run"}},
    {"GarbledSignalListReply",
     {"--garble-every", "1"},
     {kNoSignalList},
     {kSignalListRequest, "COM3", "<-- udru!sd`ex;!ehfhu`m!udru!cn`se", "", kNoSignalList, "--> $",
      "<-- %", "after the run"},
     {"", kDigitestHeader, "after the run"}},
    {"RepliesSplitAndLate",
     {"--split-gap", "30", "--delay", "120"},
     {},
     {"--> $", "<-- $", "DONE ($DIR/logic.tpat)", "0 errors in $DIR/logic.tpat", "after the run"},
     {"0",
      kDigitestHeader + ".FFF8  (0)\n080\nA50\nD30\n6E8\nD08\n2B8\n4D8\nA40\nD20\n2B0\n"
                        "..............................................\n"
                        "$DIR/logic.tpat: 0 errors.\n"
                        "----------------------------------------------\n"
                        "Total of 0 errors.\n",
      "after the run"}},
    {"BoardExitsAfterTheFirstRequest",
     {"--exit-after", "1"},
     {"Failed to open port COM3"},
     {"Lost the link on COM3 ($LOST): hang-up; the next exchange opens the port again",
      kSignalListRequest, "COM3", "Failed to open port COM3", "COM3 ($COM3): missing",
      "after the run"},
     {"", kDigitestHeader, "after the run"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, DigitestFaultTest, ::testing::ValuesIn(kDigitestRows), RowName);

// ---- "NFC-PP": the page as initiator connects to corvex-cli's nfc-target on the board's second
// port and sends it a file of seven packets. The faults are the window's port's alone.

class NfcFaultTest : public FaultTable<testing::MainWindowFixture> {
 protected:
  // Every acknowledgement the board withholds is counted. On a loaded machine one that the board
  // sent in time can still be read after its 100 ms window and be counted as well, so a count of
  // unacknowledged packets above the row's reads as the row's; one below it shows as it is.
  [[nodiscard]] static std::string AtMostTheRowsCount(const std::string& line) {
    const std::string& rowsLine = GetParam().shown[1];
    int counted = 0;
    int sends = 0;
    int rowsCounted = 0;
    int rowsSends = 0;
    if (std::sscanf(line.c_str(), "%d (%d) retries.", &counted, &sends) != 2 ||
        std::sscanf(rowsLine.c_str(), "%d (%d) retries.", &rowsCounted, &rowsSends) != 2 ||
        sends != rowsSends || counted < rowsCounted) {
      return line;
    }
    return rowsLine.substr(0, rowsLine.find('|'));
  }

  std::optional<testing::InteractiveProcess> target;
};

TEST_P(NfcFaultTest, ConnectAndSendAFile) {
  using namespace gui::tabnfc;
  const testing::HangWatchdog watchdog(kRowLimit, GetParam().name);
  std::vector<std::string> board = GetParam().board;
  board.insert(board.end(), {"--com", "4", "--trace", (dir.Path() / "com4.trace").string()});
  StartBoard(3, board);
  OpenMainWindow("COM3");
  ClickTab(gui::PageIndex(gui::PageKind::kNfc));
  gui::Dialog& page = PageAt(gui::PageIndex(gui::PageKind::kNfc));
  std::filesystem::create_directory(dir.Path() / "in");
  target.emplace(CORVEX_CLI_EXECUTABLE,
                 std::vector<std::string>{"--port-dir", dir.Path().string(), "--port", "COM4",
                                          "--log", (dir.Path() / "cli.log").string(), "nfc-target",
                                          "--save-in", (dir.Path() / "in").string()});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return dir.ReadFile("com4.trace").find("D40DD40C") != std::string::npos; }, 5000));
  Click(page, kConnect);
  const std::string connected = page.ItemText(kConnect);
  const std::string path = dir.WriteBinaryFile("page.bin", 500);
  page.SetItemText(kFileToSend, path);
  if (page.IsControlEnabled(kSend)) Click(page, kSend);
  // The transfer's summary, "DONE" only when every packet was acknowledged (its time left out).
  std::string summary;
  for (const std::string& line : FileLog()) {
    if (line.starts_with("DONE")) summary += line.substr(0, line.find(" in ")) + "|";
    if (line.ends_with("retries.")) summary += AtMostTheRowsCount(line) + "|";
  }
  // What nfc-target saved: its line gives the name, bytes received, bytes announced and digest.
  QTest::qWait(300);
  target->Signal(SIGTERM);
  const testing::ProcessResult saved = target->Finish();
  const std::string whole = "file\tpage.bin\t500\t500\t" + Sha256OfFile(path).value() + "\n";
  const std::string received = saved.out == whole                        ? "whole"
                               : saved.out.starts_with("file\tpage.bin") ? "part"
                                                                         : "nothing";
  ExpectRowEnd({connected, summary, received});
}

// Shown: the Connect button after Connect, the transfer's summary lines (read from the log file),
// what the target saved.
// The file arrives whole whenever the board stays; a packet the board never acknowledged is
// counted, and the transfer is then not reported as done.
const FaultRow kNfcRows[] = {
    {"DroppedAckEveryThird",
     {"--drop-ack-every", "3"},
     {},
     {},
     {"Disconnect", "    2 (8) retries.|", "whole"}},
    {"LateAckEveryThird",
     {"--late-ack-every", "3", "--ack-delay", "150"},
     {},
     {},
     {"Disconnect", "    2 (8) retries.|", "whole"}},
    {"RepliesSplitWithinTheSilence",
     {"--split-gap", "30"},
     {},
     {"    No retries."},
     {"Disconnect", "DONE; 500 bytes transfered|    No retries.|", "whole"}},
    {"BoardExitsMidTransfer",
     {"--exit-after", "12"},
     {"Failed to open port COM3", "Failed to open port COM3"},
     {"COM3", "Failed to open port COM3"},
     {"Disconnect", "    1 (7) retries.|", "part"},
     true},
};
INSTANTIATE_TEST_SUITE_P(Faults, NfcFaultTest, ::testing::ValuesIn(kNfcRows), RowName);

}  // namespace
}  // namespace corvex
