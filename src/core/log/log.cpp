#include "log/log.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <variant>

#include "files/file_lock.h"
#include "files/write_failures.h"
#include "log/log_pane_text.h"
#include "log/time_stamp.h"
#include "shell/shell.h"

namespace corvex {
namespace {

struct LogState {
  FileLock file;
  // Set by the first message even when the file could not be created, so that a failed open is
  // retried only after the close marker, not on every message.
  bool fileOpen = false;
  // Messages leave the file alone until OpenLogFile.
  bool deferred = false;
  // The file is emptied by the first line written, so that a command that logs nothing leaves
  // the last log as it was.
  bool emptyingDue = false;
  bool paneSuspended = false;
  std::string path;
  std::string fullPath;  // of the file open now, for its first line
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

std::string LogFilePath() {
  const std::string& path = State().path;
  return path.empty() ? std::string(kLogFileName) : path;
}

// Emptied only once the lock is ours, so that a station refused here leaves the holder's log
// whole.
std::optional<FileProblem> OpenFile(LogState& state) {
  state.fileOpen = true;
  auto taken = FileLock::Take(LogFilePath());
  if (auto* problem = std::get_if<FileProblem>(&taken)) return std::move(*problem);
  state.file = std::move(std::get<FileLock>(taken));
  state.emptyingDue = true;
  std::error_code ignored;
  state.fullPath = std::filesystem::absolute(LogFilePath(), ignored).lexically_normal().string();
  return std::nullopt;
}

void CloseFile(LogState& state) {
  // Made by the opening, and nothing written since: as if never opened.
  if (state.file.Holds() && state.file.Created() && state.emptyingDue) {
    ::unlink(state.file.Path().c_str());
  }
  state.file.Release();
  state.fileOpen = false;
}

void WriteLine(LogState& state, std::string_view line) {
  int error = 0;
  if (state.emptyingDue) {
    state.emptyingDue = false;
    error = state.file.Truncate();
    if (error == 0) {
      error = state.file.Write(
          FormatLogLine(CurrentTimeStamp(), std::string(kLogFileHeading) + state.fullPath));
    }
  }
  if (error == 0) error = state.file.Write(line);
  if (error != 0) TellFileProblem({LogFilePath(), 0, error});
}

void WriteEntry(std::string_view text, int fileOnly, LogKind kind) {
  LogState& state = State();
  if (!state.fileOpen && !state.deferred) {
    if (const auto problem = OpenFile(state)) TellFileProblem(*problem);
  }
  if (text == kLogCloseMarker) {
    CloseFile(state);
    return;
  }
  const std::string line = FormatLogLine(CurrentTimeStamp(), text);
  // Written at once: other programs may follow the file while the run goes on.
  if (state.file.Holds()) WriteLine(state, line);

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

void DeferLogFile() { State().deferred = true; }

std::optional<FileProblem> OpenLogFile() {
  LogState& state = State();
  state.deferred = false;
  CloseFile(state);
  return OpenFile(state);
}

const std::string& LogPaneText() { return State().pane.Shown(); }

void ResetLog() {
  CloseFile(State());
  State() = LogState{};
}

}  // namespace corvex
