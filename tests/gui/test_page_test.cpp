// The Test page: its controls as the user first sees them, the command typed by the user (framed
// and raw), the board's echo and firmware version, and expert mode, against corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "interactive_process.h"
#include "link/link.h"
#include "log_lines.h"
#include "main_window_fixture.h"
#include "pages/tabtest.h"
#include "protocols/protocol_gate.h"
#include "tabs/mytabctrl.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using gui::CTabTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The index is looked up by page kind rather than written as a number.
int TestTab() { return gui::PageIndex(gui::PageKind::kTest); }

class TestPageTest : public testing::MainWindowFixture {
 protected:
  void SetUp() override {
    StartBoard(3);
    OpenMainWindow();
    ClickTab(TestTab());
    // The mark is set after the start-up search and the page entry, so NewLogLines returns only
    // what the test itself causes.
    logMark_ = FileLog().size();
  }

  [[nodiscard]] CTabTest& Page() const { return static_cast<CTabTest&>(PageAt(TestTab())); }

  // Types the text into "String to send:" as the user would, then clicks the button.
  void TypeAndClick(int buttonId, const std::string& text) {
    // The field is cleared, then filled by key events, so it gets what a user's typing would give
    // it. Empty text skips typing and leaves the field empty.
    auto* edit = Page().ControlAs<QLineEdit>(gui::kStringToSendId);
    edit->clear();
    if (!text.empty()) QTest::keyClicks(edit, QString::fromStdString(text));
    Click(Page(), buttonId);
  }

  // The log lines written since the last call (or since SetUp), but for the port's name that the
  // first exchange logs as it opens the port and the blank lines that end the board's replies.
  std::vector<std::string> NewLogLines() {
    const auto log = FileLog();
    std::vector<std::string> lines;
    // The whole log is read again on each call; only lines from the mark onward are kept.
    for (std::size_t i = logMark_; i < log.size(); ++i) {
      // A line is dropped if it is blank or equals the port name exactly.
      if (!log[i].empty() && log[i] != PortName()) lines.push_back(log[i]);
    }
    // The mark moves to the end, so the next call starts after these lines.
    logMark_ = log.size();
    return lines;
  }

  // Whether the board received this text (its trace is written as texts arrive).
  [[nodiscard]] bool BoardReceives(const std::string& text) const {
    // qWaitFor processes events and polls until the text appears or its timeout passes. The
    // trailing newline requires the text to end a trace line, so the start of a longer line does
    // not match.
    return QTest::qWaitFor([&] { return BoardTrace().find(text + "\n") != std::string::npos; });
  }

 private:
  // Index into FileLog() of the first line NewLogLines has not yet returned.
  std::size_t logMark_ = 0;
};

struct Caption {
  int id;
  const char* text;
};

// Every control with a caption, as the user reads it.
constexpr Caption kCaptions[] = {
    {gui::kNewTestProgramId, "New Test Program"},
    {gui::kRunTestProgramId, "Run TP"},
    {gui::kSampleNumberLabelId, "Sample Number"},
    {gui::kSelfPaceDemoId, "Self Pace Demo"},
    {gui::kSendId, "Send"},
    {gui::kSendRawId, "Send Raw"},
    {gui::kExpertId, "Expert - keep settings when switching protocols"},
    {gui::kDigitestGroupId, "Digitest"},
    {gui::kSelectPatternId, "Select pattern"},
    {gui::kErrorCountLabelId, "Error count"},
    {gui::kTimeoutLabelId, "Timeout"},
    {gui::kLinesPerSendLabelId, "Send lines"},
    {gui::kEchoId, "Echo"},
    {gui::kDigitestCancelId, "Cancel"},
    {gui::kGetFirmwareVersionId, "Get Firmware Version"},
};

// Controls visible when the Test page is first entered.
constexpr int kShownIds[] = {gui::kProgramPathId,    gui::kNewTestProgramId,
                             gui::kRunTestProgramId, gui::kStringToSendId,
                             gui::kSendId,           gui::kSendRawId,
                             gui::kExpertId,         gui::kGetFirmwareVersionId};

// Controls the page keeps hidden on entry. They are shown again only by hand here or by a loaded
// program.
constexpr int kHiddenIds[] = {gui::kSampleNumberLabelId,
                              gui::kSampleNumberId,
                              gui::kSelfPaceDemoId,
                              gui::kDigitestGroupId,
                              gui::kSelectPatternId,
                              gui::kDigitestCancelId,
                              gui::kErrorCountId,
                              gui::kErrorCountLabelId,
                              gui::kLinesPerSendId,
                              gui::kLinesPerSendLabelId,
                              gui::kTimeoutId,
                              gui::kTimeoutLabelId,
                              gui::kEchoId};

TEST_F(TestPageTest, EnteredByAClickItShowsItsStartState) {
  // SetUp's tab click must have made the Test page current.
  ASSERT_EQ(Window().TabHost().CurrentIndex(), TestTab());
  const CTabTest& page = Page();
  // The page registers itself as the global test page.
  EXPECT_EQ(gui::g_pTestPage, &page);
  EXPECT_EQ(page.ResourceId(), gui::kTestPageResource);
  EXPECT_TRUE(page.isVisible());
  for (const Caption& caption : kCaptions) {
    EXPECT_EQ(page.ItemText(caption.id), caption.text) << "control " << caption.id;
  }
  for (const int id : kShownIds) EXPECT_TRUE(page.IsControlShown(id)) << "control " << id;
  for (const int id : kHiddenIds) EXPECT_FALSE(page.IsControlShown(id)) << "control " << id;
  EXPECT_TRUE(page.ControlAs<QLineEdit>(gui::kProgramPathId)->isReadOnly());
  for (const int id :
       {gui::kProgramPathId, gui::kStringToSendId, gui::kSampleNumberId, gui::kErrorCountId}) {
    EXPECT_EQ(page.ItemText(id), "") << "control " << id;
  }
  // Timeout starts at "1" and Send lines at "4"; every other text field starts empty.
  EXPECT_EQ(page.ItemText(gui::kTimeoutId), "1");
  EXPECT_EQ(page.ItemText(gui::kLinesPerSendId), "4");
  for (const int id : {gui::kSelfPaceDemoId, gui::kExpertId, gui::kEchoId}) {
    EXPECT_EQ(page.IsChecked(id), 0) << "control " << id;
  }
  EXPECT_EQ(ExpertModeFlag(), 0);
}

TEST_F(TestPageTest, EnteringTheTabAgainHidesTheExtrasAndKeepsWhatTheyHold) {
  CTabTest& page = Page();
  // All extras are shown and given values, so the test can tell hiding them from clearing them.
  for (const int id : kHiddenIds) page.ShowControl(id);
  page.SetItemText(gui::kTimeoutId, "7");
  page.SetItemText(gui::kSampleNumberId, "12");
  page.SetChecked(gui::kEchoId, 1);
  QTest::keyClicks(page.ControlAs<QLineEdit>(gui::kStringToSendId), "FE");

  ClickTab(0);
  ClickTab(TestTab());

  for (const int id : kHiddenIds) {
    // "Self Pace Demo" belongs to the loaded program, not to the page's extras.
    if (id == gui::kSelfPaceDemoId) continue;
    EXPECT_FALSE(page.IsControlShown(id)) << "control " << id;
  }
  // Self Pace Demo was shown by hand above, and entering the page does not hide it.
  EXPECT_TRUE(page.IsControlShown(gui::kSelfPaceDemoId));
  EXPECT_EQ(page.ItemText(gui::kTimeoutId), "7");
  EXPECT_EQ(page.ItemText(gui::kSampleNumberId), "12");
  EXPECT_EQ(page.IsChecked(gui::kEchoId), 1);
  EXPECT_EQ(page.ItemText(gui::kStringToSendId), "FE");
}

// A page without a parent sets the global pointer while it lives and clears it when destroyed.
// Hiding the extras with no page must then return quietly.
TEST(TestPageInstanceTest, HidingTheExtrasWithoutAPageDoesNothing) {
  {
    CTabTest page(nullptr);
    EXPECT_EQ(gui::g_pTestPage, &page);
  }
  EXPECT_EQ(gui::g_pTestPage, nullptr);
  gui::HideTestPageExtras();
}

// boxes holds the message-box texts expected, in order. log holds the expected new log lines.
struct TypedCommandCase {
  const char* name;
  int button;
  std::string text;
  std::vector<std::string> boxes;
  std::string received;  // by the board; empty when nothing goes out
  std::vector<std::string> log;
};

void PrintTo(const TypedCommandCase& test, std::ostream* out) { *out << test.name; }

// One character more than a payload may hold.
const std::string kOverflowingText(kMaxPayloadLength + 1, '1');

// The four message texts are shared by the cases below.
const std::string kOddCount = "Enter even number of characters in String";
const std::string kNotHex = "Invalid characters in String";
const std::string kEnterString = "Please, enter String";
const std::string kOverflow = "Output buffer overflow at " + kOverflowingText;

// Cases cover Send, which frames and checks the text, and Send Raw, which only checks for empty or
// overlong text.
const TypedCommandCase kTypedCommandCases[] = {
    // The board answers nothing to 0A to 0C: a read would end in a time-out line.
    {"NoReplyCommand", gui::kSendId, "0B", {}, "01080003040B0000", {"--> 01080003040B0000"}},
    {"NoReplyCommandInLowerCase",
     gui::kSendId,
     "0c",
     {},
     "01080003040c0000",
     {"--> 01080003040c0000"}},
    {"CommandNextToTheNoReplyOnes",
     gui::kSendId,
     "0D",
     {},
     "01080003040D0000",
     {"--> 01080003040D0000", "<-- [x01]"}},
    {"OddCount", gui::kSendId, "123", {kOddCount}, "", {kOddCount}},
    // A plain box: nothing to log.
    {"Empty", gui::kSendId, "", {kEnterString}, "", {}},
    {"NotHex", gui::kSendId, "12G4", {kNotHex}, "", {kNotHex}},
    {"NotHexAndOdd", gui::kSendId, "0G", {kNotHex, kOddCount}, "", {kNotHex, kOddCount}},
    {"RawFrame",
     gui::kSendRawId,
     "0108000304FE0000",
     {},
     "0108000304FE0000",
     {"--> 0108000304FE0000", "<-- V1.0"}},
    // Raw text goes out as typed, unchecked; the board reports it as malformed.
    {"RawNotHex", gui::kSendRawId, "hello", {}, "hello", {"--> hello", "<-- [x02]"}},
    {"RawNoReplyCode", gui::kSendRawId, "0B", {}, "0B", {"--> 0B", "<-- [x02]"}},
    {"RawEmpty", gui::kSendRawId, "", {kEnterString}, "", {}},
    {"RawTooLong", gui::kSendRawId, kOverflowingText, {kOverflow}, "", {kOverflow}},
};

class TypedCommandTest : public TestPageTest,
                         public ::testing::WithParamInterface<TypedCommandCase> {};

TEST_P(TypedCommandTest, SendsWhatTheChecksLetThrough) {
  const TypedCommandCase& test = GetParam();
  TypeAndClick(test.button, test.text);
  // The boxes and the new log lines must match exactly.
  EXPECT_THAT(boxes.Texts(), ElementsAreArray(test.boxes));
  EXPECT_THAT(NewLogLines(), ElementsAreArray(test.log));
  // An empty expectation means nothing is checked at the board.
  if (!test.received.empty()) {
    EXPECT_TRUE(BoardReceives(test.received));
  }
}

INSTANTIATE_TEST_SUITE_P(TestPage, TypedCommandTest, ::testing::ValuesIn(kTypedCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestPageTest, GetFirmwareVersionLogsTheVersion) {
  Click(Page(), gui::kGetFirmwareVersionId);
  // This sends the same frame as the RawFrame case and logs the same reply.
  EXPECT_THAT(NewLogLines(), ElementsAre("--> 0108000304FE0000", "<-- V1.0"));
  EXPECT_THAT(PaneLog(), ::testing::Contains("<-- V1.0"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(TestPageTest, EchoSwitchesTheBoardsEchoOnAndOff) {
  // The box is hidden in use; a developer build shows it.
  Page().ShowControl(gui::kEchoId);

  // Echo on: the "on" command itself comes back unechoed as [00].
  Click(Page(), gui::kEchoId);
  EXPECT_THAT(NewLogLines(), ElementsAre("--> 0108000304F10000", "<-- [00]"));
  Click(Page(), gui::kGetFirmwareVersionId);
  // With echo on, the command comes back before the answer, and the answer follows on a line of
  // its own.
  EXPECT_THAT(NewLogLines(), ElementsAre("--> 0108000304FE0000", "<-- 0108000304FE0000", "V1.0"));

  Click(Page(), gui::kEchoId);
  // The "off" command is still echoed, since echo is on when it arrives.
  EXPECT_THAT(NewLogLines(), ElementsAre("--> 0108000304F00000", "<-- 0108000304F00000", "[00]"));
  Click(Page(), gui::kGetFirmwareVersionId);
  // After echo is off, replies are plain again.
  EXPECT_THAT(NewLogLines(), ElementsAre("--> 0108000304FE0000", "<-- V1.0"));
  EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(TestPageTest, ExpertBoxIsCopiedIntoExpertMode) {
  Click(Page(), gui::kExpertId);
  EXPECT_EQ(Page().IsChecked(gui::kExpertId), 1);
  EXPECT_EQ(ExpertModeFlag(), 1);
  // A tab switch leaves expert mode alone.
  ClickTab(0);
  ClickTab(TestTab());
  // Leaving and re-entering the tab keeps the flag at 1.
  EXPECT_EQ(ExpertModeFlag(), 1);
  Click(Page(), gui::kExpertId);
  EXPECT_EQ(ExpertModeFlag(), 0);
  // Expert mode sends nothing to the board.
  EXPECT_THAT(NewLogLines(), IsEmpty());
}

TEST_F(TestPageTest, NewTestProgramLoadsTheChosenFileAndRunTpRunsIt) {
  // The sample-number file starts at 5, and loading the program shows that number.
  std::ofstream(dir.Path() / "VELTA-sample-no.txt") << "5\n";
  std::ofstream(dir.Path() / "regs.tp") << "report\nsample new\nsend 1201\n? 02\n? 03\n"
                                           "sample print\n";
  boxes.chosenFile = (dir.Path() / "regs.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  EXPECT_THAT(boxes.fileFilters, ElementsAre("Test Program (*.tp)|*.tp|All Files (*.*)|*.*||"));
  EXPECT_EQ(Page().ItemText(gui::kProgramPathId), boxes.chosenFile);
  EXPECT_EQ(Page().ItemText(gui::kSampleNumberId), "5");
  EXPECT_THAT(boxes.shown, IsEmpty());

  Click(Page(), gui::kRunTestProgramId);
  // The board answers [02] to send 1201. So "? 02" passes and "? 03" fails, giving one error for
  // sample 5.
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("***  ('02' != '03')[0]", "Sample 5 has 1 error  - check report"));
  // After the run, the sample number moves to 6, both in the field and in the file.
  EXPECT_EQ(Page().ItemText(gui::kSampleNumberId), "6");
  EXPECT_EQ(dir.ReadFile("VELTA-sample-no.txt"), "6\n");
  EXPECT_THAT(dir.ReadFile("VELTA-report.txt"),
              ::testing::StartsWith("==================== SAMPLE 5 ="));
  const std::string ended = "End of '" + boxes.chosenFile + "' ***** 1 ERRORS";
  const std::vector<std::string> lines = NewLogLines();
  // Order within the log is not checked, only that each line is present.
  for (const std::string& line : {std::string("... send 1201"), std::string("<-- [02]"), ended}) {
    EXPECT_THAT(lines, ::testing::Contains(line));
  }
  EXPECT_THAT(PaneLog(), ::testing::Contains(ended));
}

TEST_F(TestPageTest, RunTpIsRefusedTheReportFilesThatAnotherStationHolds) {
  // The first station: corvex-cli running a program that reports, in the same folder.
  std::ofstream(dir.Path() / "first.tp") << "report\ntitle first\nwait 30\n";
  // corvex-cli on COM9 in the same folder holds the report while it waits 30.
  testing::InteractiveProcess first(CORVEX_CLI_EXECUTABLE,
                                    {"--port-dir", dir.Path().string(), "--port", "COM9", "--log",
                                     "first.log", "run", "first.tp"});
  const auto waiting = [this] {
    const auto lines = testing::LogTexts(dir.ReadFile("first.log"));
    return std::find(lines.begin(), lines.end(), "... wait 30") != lines.end();
  };
  // Polls the CLI's log up to 1000 times at 10 ms, about ten seconds, until it has reached the
  // wait.
  for (int attempt = 0; attempt < 1000 && !waiting(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(waiting());
  std::ofstream(dir.Path() / "regs.tp") << "report\nsample new\nsend 1201\nsample print\n";
  boxes.chosenFile = (dir.Path() / "regs.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  // This clears the lines left by loading the program, so only the run's lines are checked.
  NewLogLines();

  Click(Page(), gui::kRunTestProgramId);
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("'VELTA-report.txt' is in use by process " + std::to_string(first.Pid()) +
                          ", another station in this folder: run each board from a folder of its "
                          "own"));
  EXPECT_THAT(NewLogLines(), IsEmpty()) << "nothing run, nothing sent";
  // The report still holds only the first station's title line, so the refused run wrote nothing
  // to it.
  EXPECT_EQ(dir.ReadFile("VELTA-report.txt"), "------------------------> first\n");
}

TEST_F(TestPageTest, ACancelledChoiceKeepsTheProgram) {
  std::ofstream(dir.Path() / "one.tp") << "title one\n";
  boxes.chosenFile = (dir.Path() / "one.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  // An empty chosen file stands for a cancelled file dialog.
  boxes.chosenFile.clear();
  Click(Page(), gui::kNewTestProgramId);
  // The previous program stays loaded and runs as before.
  EXPECT_EQ(Page().ItemText(gui::kProgramPathId), (dir.Path() / "one.tp").string());
  Click(Page(), gui::kRunTestProgramId);
  EXPECT_THAT(NewLogLines(), ::testing::Contains("------------------------> one"));
}

TEST_F(TestPageTest, AProgramWithErrorsIsReportedAndRunsNothing) {
  std::ofstream(dir.Path() / "bad.tp") << "send\nfrobnicate\n";
  boxes.chosenFile = (dir.Path() / "bad.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  // Every load error is listed with its file and line, followed by a count.
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("Short 'send' (" + boxes.chosenFile + ":1)",
                          "Invalid keyword 'frobnicate' (" + boxes.chosenFile + ":2)",
                          "Summary: 2 errors found."));
  Click(Page(), gui::kRunTestProgramId);
  // A program with errors is not kept, so Run TP asks for one.
  EXPECT_EQ(boxes.Texts().back(), "Load a test program first");
  EXPECT_THAT(NewLogLines(), IsEmpty());
}

TEST_F(TestPageTest, RunTpBeforeAnyProgramAsksForOne) {
  Click(Page(), gui::kRunTestProgramId);
  ASSERT_THAT(boxes.Texts(), ElementsAre("Load a test program first"));
  // The box offers only OK.
  EXPECT_EQ(boxes.shown.front().buttons, BoxButtons::kOk);
  EXPECT_THAT(NewLogLines(), IsEmpty());
}

// The user presses Enter to close the run's last box; one Enter too many must not start the
// run again.
TEST_F(TestPageTest, EnterAfterTheRunsLastBoxDoesNotRunTheProgramAgain) {
  std::ofstream(dir.Path() / "once.tp") << "send 1201\ninfo Done\n";
  boxes.chosenFile = (dir.Path() / "once.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  Click(Page(), gui::kRunTestProgramId);
  ASSERT_THAT(boxes.Texts(), ElementsAre("Done"));

  QWidget* focus = Window().focusWidget();
  ASSERT_NE(focus, nullptr);
  // Both Return and keypad Enter are tried on the window's focused widget.
  QTest::keyClick(focus, Qt::Key_Return);
  QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Done"));
  const std::vector<std::string> sends = NewLogLines();
  // Exactly one send of 1201 means the run happened once.
  EXPECT_EQ(std::count(sends.begin(), sends.end(), "... send 1201"), 1);
}

TEST_F(TestPageTest, ASelfPacedDemoOffersSelfPaceDemoChecked) {
  std::ofstream(dir.Path() / "demo.tp") << "demo\ninfo <2> Watch this\n";
  std::ofstream(dir.Path() / "plain.tp") << "info <2> Watch this\n";
  boxes.chosenFile = (dir.Path() / "demo.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  // The "demo" line shows the box and checks it.
  EXPECT_TRUE(Page().IsControlShown(gui::kSelfPaceDemoId));
  EXPECT_EQ(Page().IsChecked(gui::kSelfPaceDemoId), 1);

  // Checked, the boxes close themselves; unchecked, they wait for the presenter.
  Click(Page(), gui::kRunTestProgramId);
  Click(Page(), gui::kSelfPaceDemoId);
  Click(Page(), gui::kRunTestProgramId);
  ASSERT_EQ(boxes.shown.size(), 2U);
  EXPECT_EQ(boxes.shown[0].caption, "Info");
  // Checked, "info <2>" closes itself after 2000 ms. Unchecked, the box has no close time.
  EXPECT_EQ(boxes.shown[0].closeAfter, 2000);
  EXPECT_EQ(boxes.shown[1].closeAfter, std::nullopt);

  boxes.chosenFile = (dir.Path() / "plain.tp").string();
  Click(Page(), gui::kNewTestProgramId);
  // A program without "demo" hides the box again and unchecks it.
  EXPECT_FALSE(Page().IsControlShown(gui::kSelfPaceDemoId));
  EXPECT_EQ(Page().IsChecked(gui::kSelfPaceDemoId), 0);
}

TEST_F(TestPageTest, EscapeLeavesThePageAndTheWindowOpen) {
  auto* edit = Page().ControlAs<QLineEdit>(gui::kStringToSendId);
  edit->setFocus();
  // Escape is pressed first in the field, then on the page itself.
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(&Page(), Qt::Key_Escape);
  EXPECT_TRUE(Page().isVisible());
  EXPECT_TRUE(Window().isVisible());
  // The Test page is still the current one.
  EXPECT_EQ(Window().TabHost().CurrentIndex(), TestTab());
}

}  // namespace
}  // namespace corvex
