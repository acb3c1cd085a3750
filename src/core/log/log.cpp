#include "log/log.h"

#include <fstream>
#include <utility>

#include "log/log_pane_text.h"
#include "log/time_stamp.h"
#include "shell/shell.h"

namespace corvex {
namespace {

struct LogState {
  std::ofstream file;
  // Set by the first message even when the file could not be created, so that a failed open is
  // retried only after the close marker, not on every message.
  bool fileOpen = false;
  bool paneSuspended = false;
  std::string path;
  LogPaneTextModel pane;
};

LogState& State() {
  static LogState state;
  return state;
}

// The same line goes to the file and to the pane.
std::string FormatLogLine(std::string_view stamp, std::string_view text) {
  std::string line;
  line.reserve(stamp.size() + text.size() + 3);
  line.append(stamp).append("\t").append(text).append("\r\n");
  return line;
}

void WriteEntry(std::string_view text, int fileOnly, LogKind kind) {
  LogState& state = State();
  if (!state.fileOpen) {
    // Binary, so that the CR LF of every line reaches the file as written.
    state.file.open(state.path.empty() ? std::string(kLogFileName) : state.path,
                    std::ios::out | std::ios::trunc | std::ios::binary);
    state.fileOpen = true;
  }
  if (text == kLogCloseMarker) {
    state.file.close();
    state.fileOpen = false;
    return;
  }
  const std::string line = FormatLogLine(CurrentTimeStamp(), text);
  // Other programs may follow the file while the run goes on.
  state.file << line << std::flush;

  const bool toPane = fileOnly == 0 && !state.paneSuspended;
  if (toPane) {
    state.pane.Add(line);
    CurrentShell().ShowLogPane(state.pane.Shown());
  }
  CurrentShell().MessageLogged({text, kind, toPane ? std::string_view(line) : std::string_view()});
}

}  // namespace

void WriteLog(std::string_view text, int fileOnly) { WriteEntry(text, fileOnly, LogKind::kTrace); }

void LogMessage(std::string_view text, int fileOnly) { WriteLog(text, fileOnly); }

void LogFailure(std::string_view text, int fileOnly) {
  WriteEntry(text, fileOnly, LogKind::kFailure);
}

void LogNotice(std::string_view text) { WriteEntry(text, 0, LogKind::kNotice); }

void ShowError(std::string_view text) {
  ShowMessage(text);
  WriteEntry(text, 0, LogKind::kError);
}

void SuspendLogPane() { State().paneSuspended = true; }

void ResumeLogPane() { State().paneSuspended = false; }

void ClearLog() {
  LogState& state = State();
  state.pane.Clear();
  CurrentShell().ShowLogPane(state.pane.Shown());
}

void SetLogFilePath(std::string path) { State().path = std::move(path); }

const std::string& LogPaneText() { return State().pane.Shown(); }

void ResetLog() {
  LogState& state = State();
  state.file.close();
  state.file.clear();
  state.fileOpen = false;
  state.paneSuspended = false;
  state.path.clear();
  state.pane.Reset();
}

}  // namespace corvex
