// A fixture for GUI tests: a private directory (log file, ports), the core in its start state,
// the GUI shell with scripted boxes, and the real main window, optionally on a virtual board.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/corvexdlg.h"
#include "board_process.h"
#include "scripted_boxes.h"
#include "shell/gui_shell.h"
#include "temp_dir.h"

namespace corvex::testing {

class MainWindowFixture : public ::testing::Test {
 protected:
  MainWindowFixture();
  ~MainWindowFixture() override;

  // Starts corvex-board on COM<com> of the test's port directory (before OpenMainWindow, so
  // that the start-up search finds it).
  void StartBoard(int com = 3, std::vector<std::string> extraArgs = {});
  // The device the last board started served (its link may be gone by now).
  [[nodiscard]] const std::string& BoardDevice() const { return boardDevice_; }
  // Kills the board, as if unplugged, and waits until it is gone.
  void KillBoard();
  // Constructs the main window, runs its start-up (with `port` instead of the search, when
  // given) and shows it.
  void OpenMainWindow(std::optional<std::string> port = std::nullopt);

  [[nodiscard]] gui::CCorvexDlg& Window() const { return *window_; }
  [[nodiscard]] gui::GuiShell& Shell() { return shell_; }
  // The page at `index` of the tab host.
  [[nodiscard]] gui::Dialog& PageAt(int index) const;

  // A left click on the control, as the user would make it.
  static void Click(const gui::Dialog& dialog, int id);
  void ClickMain(int id) const { Click(Window(), id); }
  // A left click on tab `index` of the tab host.
  void ClickTab(int index) const;

  // The time-stamp-free texts of the log file and of the pane.
  [[nodiscard]] std::vector<std::string> FileLog() const;
  [[nodiscard]] std::vector<std::string> PaneLog() const;
  // Clicks Exit and returns the texts of the log file as the program left it. The file must be
  // closed by then: a message after Exit starts a new file (a test failure otherwise).
  std::vector<std::string> ExitAndReadClosedLog();
  // The board's trace file (every frame it received), when started with a trace.
  [[nodiscard]] std::string BoardTrace() const;
  // The payloads of the frames the board received after the start-up search's identification.
  [[nodiscard]] std::vector<std::string> PayloadsAfterSearch() const;

  TempDir dir;
  ScriptedBoxes boxes;

 private:
  gui::GuiShell shell_;
  std::unique_ptr<BoardProcess> board_;
  std::string boardDevice_;
  std::unique_ptr<gui::CCorvexDlg> window_;
};

}  // namespace corvex::testing
