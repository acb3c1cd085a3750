/*
 * Sets up each GUI test: it resets the core, points port lookup at the test's temporary directory
 * and installs the shell with scripted boxes, and the destructor undoes this in reverse order. A
 * test may start a board with a trace file, open the main window and click controls or tabs. It
 * can then compare the log file, the log pane and the board's received payloads against what it
 * expects.
 */
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "core_reset.h"
#include "link/port_names.h"
#include "log/log.h"
#include "log_lines.h"
#include "tabs/mytabctrl.h"

namespace corvex::testing {
MainWindowFixture::MainWindowFixture() : shell_(boxes) {
  ResetCore();
  SetPortDirectory(dir.Path().string());
  InstallShell(&shell_);
}

MainWindowFixture::~MainWindowFixture() {
  // The window goes first, then the board, stopped by its destructor, and only then are the shell
  // removed and the core reset.
  window_.reset();
  board_.reset();
  InstallShell(nullptr);
  ResetCore();
}

void MainWindowFixture::StartBoard(int com, std::vector<std::string> extraArgs) {
  // Right after its --com, so that the trace is this board's whatever other boards follow.
  extraArgs.insert(extraArgs.begin(), {"--trace", "board-trace.txt"});
  board_ = std::make_unique<BoardProcess>(dir.Path(), com, std::move(extraArgs));
  // The link is resolved now because after Kill it can outlive the board, or vanish.
  boardDevice_ = std::filesystem::read_symlink(board_->LinkPath()).string();
}

void MainWindowFixture::KillBoard() {
  board_->Kill();
  board_.reset();
}

void MainWindowFixture::OpenMainWindow(std::optional<std::string> port) {
  window_ = std::make_unique<gui::CCorvexDlg>();
  if (port) window_->UsePort(std::move(*port));
  window_->Create();
  window_->show();
  // On failure the assertion returns from this function and marks the test failed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

gui::Dialog& MainWindowFixture::PageAt(int index) const { return *Window().TabHost().Page(index); }

void MainWindowFixture::Click(const gui::Dialog& dialog, int id) {
  auto* button = dialog.ControlAs<QAbstractButton>(id);
  ASSERT_NE(button, nullptr) << "control " << id;
  ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "control " << id;
  // A check box or radio button takes clicks on its indicator and text only, which need not
  // reach the middle of a widget that its layout has stretched.
  const bool indicatorFirst =
      qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
  // For a check box 100 px wide and 20 px high the click lands at (8, 10); one only 10 px wide is
  // clicked at (5, 10).
  const QPoint at = indicatorFirst ? QPoint(std::min(8, button->width() / 2), button->height() / 2)
                                   : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void MainWindowFixture::ClickTab(int index) const {
  QTabBar* bar = Window().TabHost().TabBar();
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

std::vector<std::string> MainWindowFixture::FileLog() const {
  return LogTexts(dir.ReadFile(std::string(kLogFileName)));
}

std::vector<std::string> MainWindowFixture::PaneLog() const {
  const QString pane = Window().ControlAs<QPlainTextEdit>(gui::kLogPaneId)->toPlainText();
  std::vector<std::string> texts;
  // Each pane line holds a time stamp, a tab and the text; lines without a tab, such as an empty
  // last line, are skipped.
  for (QString line : pane.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    const auto tab = line.indexOf('\t');
    if (tab >= 0) texts.push_back(line.mid(tab + 1).toStdString());
  }
  return texts;
}

std::vector<std::string> MainWindowFixture::ExitAndReadClosedLog() {
  ClickMain(gui::kExitId);
  EXPECT_FALSE(Window().isVisible());
  // The file is read before the next message, which would otherwise be added to it.
  std::vector<std::string> lines = FileLog();
  constexpr std::string_view kAfterExit = "after exit";
  // A message logged after Exit must start a fresh file, so the next read should hold this one
  // line alone.
  LogMessage(kAfterExit);
  EXPECT_EQ(FileLog(), std::vector<std::string>{std::string(kAfterExit)})
      << "the log file was still open after Exit";
  return lines;
}

std::string MainWindowFixture::BoardTrace() const { return dir.ReadFile("board-trace.txt"); }

std::vector<std::string> MainWindowFixture::PayloadsAfterSearch() const {
  // The first frame is the port search's identification request.
  std::vector<std::string> payloads = testing::TracePayloads(BoardTrace());
  // An empty trace gives an empty list.
  if (!payloads.empty()) payloads.erase(payloads.begin());
  return payloads;
}

}  // namespace corvex::testing
