// The one way the core reaches the user. The GUI implements it with widgets, the CLI with the
// console, and tests with a recorder that answers message boxes from a script.
#pragma once

#include <string>

namespace corvex {

enum class BoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class BoxAnswer { kOk, kCancel, kYes, kNo };

class Shell {
 public:
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  virtual ~Shell() = default;

  // Caption of boxes that name no caption of their own: the program file's name.
  [[nodiscard]] virtual std::string ApplicationName() const = 0;

  // Modal message box; returns once the user has answered.
  virtual BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                                   BoxButtons buttons) = 0;

  // The log pane shows `text` in full, scrolled so that its newest line is in view.
  virtual void ShowLogPane(const std::string& text) = 0;

  // The hidden port list (see link/port_search.h) has changed.
  virtual void PortListChanged() = 0;

  // Hooks into the main window's controls; a shell without a window ignores them.

  // The status panel's "AGC on" and "Main channel AM" boxes show these states (0 or 1).
  virtual void ShowSpecialFunctions(int /*agcOn*/, int /*mainChannelAm*/) {}
};

// The answer of a box whose user just confirms it: "Yes" where the box asks, else "OK".
BoxAnswer FirstButton(BoxButtons buttons);

// The shell in use. Until one is installed, a silent shell answers every box with its first
// button and shows nothing.
Shell& CurrentShell();

// Installs `shell` (not owned; it must outlive its use). nullptr restores the silent shell.
void InstallShell(Shell* shell);

}  // namespace corvex
