// The main window: start-up, the log pane, the About box and the ways to end, against
// corvex-board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/about_dialog.h"
#include "app/corvex_app.h"
#include "app/corvexdlg.h"
#include "chip/special_functions.h"
#include "interactive_process.h"
#include "link/link.h"
#include "link/port_search.h"
#include "log/log.h"
#include "main_window_fixture.h"
#include "pages/tab15693.h"
#include "pages/tabtest.h"
#include "tabs/mytabctrl.h"
#include "tabs/page_kind.h"

namespace corvex {
namespace {

using gui::CCorvexDlg;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The fixture adds two helpers that wait for or read what the user would see, on top of the shared
// main-window fixture.
class MainWindowTest : public testing::MainWindowFixture {
 protected:
  // The text of the last non-empty line in view at the bottom of the log pane.
  [[nodiscard]] std::string LineAtPaneBottom() const {
    auto* pane = Window().ControlAs<QPlainTextEdit>(gui::kLogPaneId);
    // cursorForPosition at the viewport's last pixel row finds the block drawn at the bottom. The
    // loop then steps back over empty blocks, such as the one after a final line break.
    QTextBlock block = pane->cursorForPosition(QPoint(0, pane->viewport()->height() - 1)).block();
    while (block.isValid() && block.text().isEmpty()) block = block.previous();
    const QString text = block.text();
    // Pane lines carry a prefix up to a tab, and only the text after the first tab is returned.
    // With no tab, indexOf gives -1 and mid(0) returns the whole line.
    return text.mid(text.indexOf('\t') + 1).toStdString();
  }

  // The board's trace once it has recorded `count` lines (it traces on its own time).
  [[nodiscard]] std::string TraceOfLines(std::size_t count) const {
    std::string trace;
    // The loop polls up to 200 times, 10 ms apart, which is about 2 seconds. If `count` lines
    // never appear it returns the partial trace, so the caller's expectation shows what arrived.
    for (int attempt = 0; attempt < 200; ++attempt) {
      trace = BoardTrace();
      if (static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n')) >= count) break;
      QTest::qWait(10);
    }
    return trace;
  }
};

TEST_F(MainWindowTest, StartsWithTheBoardFoundAndTheSwitchesInTheirStartState) {
  StartBoard(3);
  OpenMainWindow();
  const CCorvexDlg& window = Window();
  EXPECT_EQ(window.windowTitle().toStdString(), gui::kMainCaption);
  EXPECT_TRUE(window.IsControlShown(gui::kEnableChipId));
  EXPECT_EQ(window.ItemText(gui::kEnableChipId), "Enable MXD5230");
  // IsChecked reports 1 or 0 rather than a bool, so the chip switch starts on, the AM channel on
  // and AGC off.
  EXPECT_EQ(window.IsChecked(gui::kEnableChipId), 1);
  EXPECT_EQ(window.IsChecked(gui::kMainChannelAmId), 1);
  EXPECT_EQ(window.IsChecked(gui::kAgcOnId), 0);
  // Once a board is found, the port field and its select button are disabled, and the auto-detect
  // switch and port list are hidden.
  EXPECT_FALSE(window.IsControlEnabled(gui::kPortFieldId));
  EXPECT_FALSE(window.IsControlEnabled(gui::kSelectPortId));
  EXPECT_FALSE(window.IsControlShown(gui::kAutoDetectId));
  EXPECT_FALSE(window.IsControlShown(gui::kPortListId));
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(PortName(), "COM3");
  EXPECT_EQ(window.ItemText(gui::kPortFieldId), "COM3");
  EXPECT_EQ(window.ComboItemText(gui::kPortListId, window.ComboSelection(gui::kPortListId)),
            "COM3");
  const auto pane = PaneLog();
  EXPECT_THAT(pane, Contains("COM12"));
  // The pane holds the identify frame sent during the search and the board's reply, followed by
  // the found-port banner.
  EXPECT_THAT(pane, Contains("--> 0108000304FF0000"));
  EXPECT_THAT(pane, Contains("<-- MXD5230 EVM V1.0"));
  EXPECT_THAT(pane, Contains("**** COM Port found! ****"));
  EXPECT_THAT(pane, Not(Contains(::testing::StartsWith("No board found"))));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, OpensWithoutABoardAndLaterCommandsAskForAPort) {
  OpenMainWindow();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_EQ(PortName(), "");
  const auto pane = PaneLog();
  EXPECT_EQ(pane.front(), "COM12");
  ASSERT_GE(pane.size(), 2U);
  // The search walks from COM12 down to COM0, naming each port in turn, and reports the miss
  // exactly once as a range.
  EXPECT_EQ(pane[pane.size() - 2], "COM0");
  EXPECT_EQ(pane.back(), "No board found on COM12 to COM0");
  EXPECT_EQ(std::count(pane.begin(), pane.end(), pane.back()), 1);
  EXPECT_TRUE(boxes.shown.empty());

  ClickMain(gui::kUpdateId);
  // With no port known, Update shows one box asking for a port, captioned "corvex".
  EXPECT_THAT(boxes.Texts(), ElementsAre("Select serial port"));
  EXPECT_EQ(boxes.shown.front().caption, "corvex");
}

// Started with a search list (--search), the window names only the ports it asked.
TEST_F(MainWindowTest, WithoutABoardItNamesOnlyThePortsOfTheSearchList) {
  LimitPortSearch({3, 5});
  OpenMainWindow();
  EXPECT_EQ(PortName(), "");
  // With the list {3, 5} the ports are asked COM5 first, then COM3, and the summary names them
  // with commas instead of a range.
  EXPECT_THAT(PaneLog(), ElementsAre("COM5", "COM3", "No board found on COM5, COM3"));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, ExitSendsTheExitTextUnframedAndClosesTheLogFile) {
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kExitId);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(Window().result(), QDialog::Accepted);
  // The board writes its trace on its own time, so the test waits for two lines. The exit text
  // goes out as plain "00F", without the framing the other commands carry.
  EXPECT_THAT(TraceOfLines(2), ::testing::EndsWith("00F\n"));
  // The port was closed after the search, so the exit text reopens it.
  const auto fileLines = FileLog();
  ASSERT_GE(fileLines.size(), 2U);
  EXPECT_THAT(std::vector(fileLines.end() - 2, fileLines.end()), ElementsAre("--> 00F", "COM3"));
  // The file is closed: the next message starts it afresh.
  LogMessage("after exit");
  EXPECT_THAT(FileLog(), ElementsAre("after exit"));
}

TEST_F(MainWindowTest, ExitWithTheChipDisabledReportsItAndStillCloses) {
  StartBoard(3);
  OpenMainWindow();
  // The chip switch starts checked, so this click disables the chip before Exit.
  ClickMain(gui::kEnableChipId);
  ClickMain(gui::kExitId);
  EXPECT_THAT(boxes.Texts(), ElementsAre("Enable MXD5230"));
  EXPECT_FALSE(Window().isVisible());
  // With the chip disabled, Exit shows the box but sends no exit text at all.
  EXPECT_THAT(BoardTrace(), Not(::testing::HasSubstr("00F")));
}

TEST_F(MainWindowTest, ClosingTheWindowSkipsTheExitTextAndKeepsTheLogOpen) {
  StartBoard(3);
  OpenMainWindow();
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  // Closing the window rejects the dialog, while Exit accepts it; only Exit closes the log file.
  EXPECT_EQ(Window().result(), QDialog::Rejected);
  LogMessage("after close");
  const auto fileLines = FileLog();
  EXPECT_THAT(fileLines, Contains("**** COM Port found! ****"));
  EXPECT_EQ(fileLines.back(), "after close");
  EXPECT_THAT(BoardTrace(), Not(::testing::HasSubstr("00F")));
}

// A pane of 100 lines ending in CR LF counts 101 lines, the last one empty, as an edit does.
TEST_F(MainWindowTest, PaneDropsItsThirteenOldestLinesOnceItHoldsMoreThanAHundred) {
  OpenMainWindow();
  ClickMain(gui::kClearLogId);
  // After the clear, 100 messages fill the pane to exactly its limit, with no trimming yet.
  for (int line = 1; line <= 100; ++line) LogMessage("line " + std::to_string(line));
  ASSERT_EQ(PaneLog().size(), 100U);
  EXPECT_EQ(PaneLog().front(), "line 1");

  LogMessage("line 101");
  const auto pane = PaneLog();
  ASSERT_EQ(pane.size(), 88U);
  EXPECT_EQ(pane.front(), "line 14");
  EXPECT_EQ(pane.back(), "line 101");
  // After the trim the view still shows the newest line at the bottom.
  EXPECT_EQ(LineAtPaneBottom(), "line 101");
}

TEST_F(MainWindowTest, NewestLineStaysInViewWhenTheWindowTransfersItsControls) {
  OpenMainWindow();
  for (int line = 1; line <= 60; ++line) LogMessage("line " + std::to_string(line));
  ASSERT_EQ(LineAtPaneBottom(), "line 60");
  // A set-up elsewhere refreshes the status panel's boxes, which transfers every control.
  ShowDefaultSpecialFunctions();
  EXPECT_EQ(LineAtPaneBottom(), "line 60");
}

TEST_F(MainWindowTest, ClearLogLeavesOneBlankAndTheFileUntouched) {
  OpenMainWindow();
  LogMessage("before");
  ClickMain(gui::kClearLogId);
  // Clearing leaves a single space as the pane's whole text, not an empty string.
  EXPECT_EQ(Window().ItemText(gui::kLogPaneId), " ");
  LogMessage("after");
  EXPECT_THAT(PaneLog(), ElementsAre("after"));
  EXPECT_THAT(FileLog(), Contains("before"));
}

// Enter goes to the control that has the focus: a button takes it as a click, and where no
// control takes it nothing happens (no button of the window is the one Enter clicks).
TEST_F(MainWindowTest, EnterClicksAFocusedButtonAndDoesNothingElsewhere) {
  StartBoard(3);
  OpenMainWindow();
  ClickTab(gui::PageIndex(gui::PageKind::kTest));
  const gui::Dialog& testPage = PageAt(gui::PageIndex(gui::PageKind::kTest));
  LogMessage("kept");
  const std::size_t fileLines = FileLog().size();

  // Each target is a place where Enter must neither log, switch tabs, toggle a switch nor open a
  // box.
  const std::vector<std::pair<const char*, QWidget*>> focusTargets = {
      {"tab bar", Window().TabHost().TabBar()},
      {"Test page", &PageAt(gui::PageIndex(gui::PageKind::kTest))},
      {"String to send", testPage.Control(gui::kStringToSendId)},
      {"AGC on", Window().Control(gui::kAgcOnId)},
  };
  for (const auto& [name, target] : focusTargets) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // Both the main Return key and the keypad Enter are tried on each target.
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_THAT(PaneLog(), Contains("kept")) << name;
    EXPECT_EQ(FileLog().size(), fileLines) << name;
    EXPECT_EQ(Window().TabHost().CurrentIndex(), gui::PageIndex(gui::PageKind::kTest)) << name;
  }
  EXPECT_THAT(boxes.shown, ::testing::IsEmpty());
  // The AGC switch had focus and received both keys, yet it stays off.
  EXPECT_EQ(Window().IsChecked(gui::kAgcOnId), 0);

  QWidget* clearLog = Window().Control(gui::kClearLogId);
  clearLog->setFocus();
  QTest::keyClick(clearLog, Qt::Key_Return);
  // The Clear Log button takes Return as a click, leaving the cleared pane's single space.
  EXPECT_EQ(Window().ItemText(gui::kLogPaneId), " ");
}

// Pages of every size share one page area: visiting a page never moves the log pane.
TEST_F(MainWindowTest, TheLogPaneKeepsItsPlaceAcrossPageSwitches) {
  StartBoard(3);
  OpenMainWindow();
  const QWidget* pane = Window().Control(gui::kLogPaneId);
  const QRect start = pane->geometry();
  for (int visit = 1; visit <= gui::kPageCount; ++visit) {
    // Visits 1 to kPageCount give indices 1, 2, … and finally 0, so every page is shown and the
    // first page is visited last, after the others.
    const int index = visit % gui::kPageCount;
    ClickTab(index);
    // Pending layout events are processed so the pane's geometry is read after the switch has
    // settled.
    QCoreApplication::processEvents();
    const std::string tab = Window().TabHost().TabBar()->tabText(index).toStdString();
    EXPECT_EQ(pane->y(), start.y()) << tab;
    EXPECT_EQ(pane->height(), start.height()) << tab;
  }
}

TEST_F(MainWindowTest, TextTypedIntoThePaneGivesWayToTheNextMessage) {
  OpenMainWindow();
  auto* pane = Window().ControlAs<QPlainTextEdit>(gui::kLogPaneId);
  pane->setFocus();
  QTest::keyClicks(pane, "typed by hand");
  LogMessage("next");
  EXPECT_FALSE(pane->toPlainText().contains("typed by hand"));
  EXPECT_EQ(PaneLog().back(), "next");
}

TEST_F(MainWindowTest, WindowMenuEndsWithTheAboutEntryWhichOpensTheAboutBox) {
  OpenMainWindow();
  const auto actions = Window().actions();
  ASSERT_GE(actions.size(), 2);
  EXPECT_TRUE(actions.at(actions.size() - 2)->isSeparator());
  QAction* about = actions.back();
  EXPECT_EQ(about->text(), "&About Corvex...");

  std::vector<QString> seen;
  // trigger() blocks in the About box's modal loop, so this zero-delay shot runs inside that loop.
  // Its ASSERTs only leave the lambda.
  QTimer::singleShot(0, [&seen] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    seen.push_back(box->windowTitle());
    for (auto* label : box->findChildren<QLabel*>()) seen.push_back(label->text());
    // The About box's OK button is the control with id 1.
    auto* ok = qobject_cast<gui::Dialog*>(box)->ControlAs<QPushButton>(1);
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  about->trigger();
  EXPECT_THAT(seen, Contains("About Corvex"));
  EXPECT_THAT(seen, Contains("Corvex Version 1.4"));
  // After the click no modal widget remains, so the box really closed.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The contrast ratio of two colours by the sRGB luminance formula: 1 (equal) to 21.
double Contrast(const QColor& first, const QColor& second) {
  // Each channel is linearised by the sRGB piecewise curve and weighted into relative luminance.
  // For example, white against black gives (1 + 0.05) / (0 + 0.05) = 21.
  const auto luminance = [](const QColor& color) {
    const auto linear = [](double c) {
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
  };
  const double a = luminance(first);
  const double b = luminance(second);
  // Dividing the larger value by the smaller makes the result independent of argument order and
  // never below 1.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST_F(MainWindowTest, DisabledResultFieldsAreReadable) {
  OpenMainWindow();
  std::vector<QWidget*> fields;
  for (const int id : gui::kIrqBoxIds) fields.push_back(Window().Control(id));
  for (const int id : gui::kFifoBoxIds) fields.push_back(Window().Control(id));
  const gui::Dialog& page = PageAt(0);
  for (const int id : {gui::kUidCountId, gui::kTagBlockCountId, gui::kTagBlockSizeId}) {
    fields.push_back(page.Control(id));
  }
  for (QWidget* field : fields) {
    ASSERT_NE(field, nullptr);
    // Only the IRQ, FIFO and count fields are required to be disabled here; Data, DSFID and AFI
    // are added afterwards for the contrast check alone.
    EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
  }
  // Data, DSFID and AFI are disabled whenever the command chosen takes none.
  for (const int id : {gui::kDataId, gui::kDsfidId, gui::kAfiId})
    fields.push_back(page.Control(id));
  for (QWidget* field : fields) {
    const QPalette palette = field->palette();
    // 4.5:1 is the minimum contrast accepted here for disabled text against its background.
    EXPECT_GE(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                       palette.color(QPalette::Disabled, QPalette::Base)),
              4.5)
        << "control " << field->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, DefaultSizeWithItsFrameFitsA1280By800ScreenWithAPanel) {
  OpenMainWindow();
  // The offscreen platform draws no frame; a window manager adds a title bar of up to 40
  // pixels and borders of a few.
  constexpr int kTitleBar = 40;
  constexpr int kBorder = 4;
  constexpr int kPanel = 32;
  const QSize window = Window().frameGeometry().size();
  // Worked limits: width + 8 must not exceed 1280, and height + 44 must not exceed 768.
  EXPECT_LE(window.width() + 2 * kBorder, 1280);
  EXPECT_LE(window.height() + kTitleBar + kBorder, 800 - kPanel);
  // Nothing in the layout forces it larger than it asks to be.
  EXPECT_EQ(Window().size(), gui::kDefaultWindowSize);
}

TEST_F(MainWindowTest, TheProgramsWindowIsNotModalToTheWindowManager) {
  // This builds a real application object. InitInstance shows the main window and returns only
  // after it closes, here with false.
  gui::CCorvexApp app{gui::GuiOptions{}};
  bool seen = false;
  // The shot is queued before InitInstance starts its loop, so it fires once the window is up.
  // `seen` proves it ran at all.
  QTimer::singleShot(0, [&seen] {
    CCorvexDlg* window = gui::g_pMainDlg;
    ASSERT_NE(window, nullptr);
    seen = true;
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_FALSE(window->testAttribute(Qt::WA_ShowModal));
    window->close();
  });
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(seen);
}

TEST_F(MainWindowTest, ASecondStationInTheFolderOfTheFirstShowsOneBoxAndCloses) {
  StartBoard(3);
  // The first station: corvex-cli on the same board, holding the log while it waits for lines.
  testing::InteractiveProcess first(
      CORVEX_CLI_EXECUTABLE,
      {"--port-dir", dir.Path().string(), "--port", "COM3", "module", "15693", "-"});
  // The empty reply shows corvex-cli has processed a line, so it holds the log before the window
  // starts.
  first.WriteLine("set data_coding_mode 4");
  ASSERT_EQ(first.ReadLine(), "");
  // A window that opens all the same is closed, so that the test fails instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  // If the window opens despite the held log, it is closed after 3 seconds, so InitInstance
  // returns and the test fails instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (gui::g_pMainDlg != nullptr) gui::g_pMainDlg->close();
  });
  guard.start(3000);
  gui::CCorvexApp app{gui::GuiOptions{}};
  EXPECT_FALSE(app.InitInstance());
  // StartRefused separates a refused start from a normal close; both return false from
  // InitInstance.
  EXPECT_TRUE(app.StartRefused()) << "the program ends with a failure status";
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("'rfid-reader.log' is in use by process " + std::to_string(first.Pid()) +
                          ", another station in this folder: run each board from a folder of its "
                          "own"));
  EXPECT_EQ(BoardTrace(), "") << "nothing sent";
}

TEST_F(MainWindowTest, ALogThatFailsToWriteShowsOneBoxNamingTheFileAndTheReason) {
  // The log name points at /dev/full, so every write to the log fails with "No space left on
  // device".
  std::filesystem::create_symlink("/dev/full", dir.Path() / std::string(kLogFileName));
  StartBoard(3);
  OpenMainWindow();
  ClickMain(gui::kUpdateId);
  // Many lines fail to write, yet exactly one box appears.
  EXPECT_THAT(boxes.Texts(),
              ElementsAre("cannot write 'rfid-reader.log': No space left on device"));
  // The pane goes on as usual.
  EXPECT_THAT(PaneLog(), Contains("COM3"));
}

TEST_F(MainWindowTest, ANamedPortIsUsedWithoutASearchEvenAsADevicePath) {
  StartBoard(3);
  // The device that the COM3 link points at, so the second round names the port by its device
  // path.
  const std::string device = std::filesystem::read_symlink(dir.Path() / "COM3").string();
  for (const std::string& port : {std::string("COM3"), device}) {
    // The port is closed before each round, so the second window starts from a closed port just as
    // the first did.
    ClosePort();  // as at a program's start
    OpenMainWindow(port);
    EXPECT_EQ(PortName(), port);
    EXPECT_EQ(Window().ItemText(gui::kPortFieldId), port);
    EXPECT_THAT(FileLog(), Not(Contains("COM12"))) << "no search";
    ClickMain(gui::kUpdateId);
    EXPECT_THAT(FileLog(), Contains(port));
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().front();
  }
}

TEST_F(MainWindowTest, AnExchangeThatTakesLongShowsTheWaitCursorUntilItEnds) {
  // The board delays its replies by 600 so an exchange lasts long enough for the wait cursor to
  // appear.
  StartBoard(3, {"--delay", "600"});
  OpenMainWindow();
  std::optional<Qt::CursorShape> shown;
  // The cursor shape is recorded at the moment the busy cursor announces itself, because by the
  // time Update returns it is already gone.
  QObject::connect(&Shell().Busy(), &gui::BusyCursor::shown, [&shown] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    shown = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
  });
  ClickMain(gui::kUpdateId);
  ASSERT_THAT(PayloadsAfterSearch(), ElementsAre("120C", "121C"));
  EXPECT_EQ(shown, Qt::WaitCursor);
  // Once the exchange ends, no override cursor is left.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace corvex
