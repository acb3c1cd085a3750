// The one way the core reaches the user. The GUI implements it with widgets, the CLI with the
// console, and tests with a recorder that answers message boxes from a script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvex {

class Desktop;

// The caption of the boxes that test programs show with "info" lines.
inline constexpr std::string_view kInfoBoxCaption = "Info";

enum class BoxButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class BoxAnswer { kOk, kCancel, kYes, kNo };

// What a logged message tells (see log/log.h for the functions that log each kind).
enum class LogKind {
  kTrace,    // progress, and the frames that cross the port
  kFailure,  // a failure that the log alone records: a refused command, a reply that never came
  kNotice,   // a failure's cause that the user must see even without a log pane (why a port does
             // not open, a lost link)
  kError,    // the text of an error box, logged once the user has closed it
};

struct LogEntry {
  std::string_view text;
  LogKind kind;
  // The line as the log pane shows it (time stamp, tab, text, CR LF); empty when the pane does
  // not get it (a file-only message, or the pane suspended).
  std::string_view paneLine;
};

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

  // A test program's "Info" box, with OK and Cancel. Given a delay, the box closes itself as OK
  // once that time has passed unless answered before. A window shows the box where the user last
  // moved one. By default an OK/Cancel message box.
  virtual BoxAnswer ShowInfoBox(const std::string& text, std::optional<int> closeAfterMilliseconds);

  // The path of an existing file the user chose, "" when the choice was cancelled. `filter`
  // lists "Name (*.ext)|*.ext|" pairs ending with "||", the first of them offered first. By
  // default every choice is cancelled.
  virtual std::string ChooseFileToOpen(std::string_view /*filter*/) { return {}; }

  // The desktop that demonstration programs click into, opened on first use; nullptr after
  // `whyNot` says why there is none. By default there is none.
  virtual Desktop* OpenDesktop(std::string& whyNot);

  // The log pane shows `text` in full, scrolled so that its newest line is in view.
  virtual void ShowLogPane(const std::string& text) = 0;

  // The port in use, or the hidden port list (see link/port_search.h), has changed.
  virtual void PortListChanged() = 0;

  // Every message the log writes, once, after it is written: a shell without a pane can mirror
  // the pane's lines or tell that an operation failed and why.
  virtual void MessageLogged(const LogEntry& /*entry*/) {}

  // An exchange with the board (a command and its reply, a port search) runs from
  // ExchangeStarted to ExchangeEnded, with ExchangeWaiting every kWaitTickMs (link/serial_port.h)
  // while the port waits on the line. The program's one thread is blocked throughout, so these
  // calls are a window's only chance to show that the program is waiting.
  virtual void ExchangeStarted() {}
  virtual void ExchangeWaiting() {}
  virtual void ExchangeEnded() {}

  // Long work tells how far it has come, for a shell that shows it while the one thread is busy:
  // a Digitest run has compared `compared` of the `total` patterns of its pattern file; a test
  // program's run starts the line `lineNumber` (counted from 1) of its file at `path`.
  virtual void PatternsCompared(std::string_view /*path*/, int /*compared*/, int /*total*/) {}
  virtual void ProgramLineStarted(std::string_view /*path*/, int /*lineNumber*/) {}

  // Hooks into the main window's controls; a shell without a window ignores them.

  // The status panel's "AGC on" and "Main channel AM" boxes show these states (0 or 1).
  virtual void ShowSpecialFunctions(int /*agcOn*/, int /*mainChannelAm*/) {}

  // The Test page's "Sample Number" field shows this number.
  virtual void ShowSampleNumber(int /*number*/) {}

  // The Test page's Digitest "Timeout" and "Send lines" fields show these texts.
  virtual void ShowDigitestSettings(const std::string& /*timeout*/, const std::string& /*lines*/) {}
};

// The answer of a box whose user just confirms it: "Yes" where the box asks, else "OK".
BoxAnswer FirstButton(BoxButtons buttons);

// A modal box with an OK button under the application's name, logged nowhere (ShowError is the
// one that also logs).
void ShowMessage(std::string_view text);

// The shell in use. Until one is installed, a silent shell answers every box with its first
// button and shows nothing.
Shell& CurrentShell();

// Installs `shell` (not owned; it must outlive its use). nullptr restores the silent shell.
void InstallShell(Shell* shell);

}  // namespace corvex
