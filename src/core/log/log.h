// The program's one way to record and report: every message goes to the log file
// "rfid-reader.log" in the current directory and, unless kept out, to the log pane.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/file_lock.h"

namespace corvex {

// The text that closes the log file instead of being written.
inline constexpr std::string_view kLogCloseMarker = "-99";
inline constexpr std::string_view kLogFileName = "rfid-reader.log";
// Begins the first line of every log file, followed by the file's full path: a window started
// from the desktop menu works in the home folder, and a log sent on tells where it was made.
inline constexpr std::string_view kLogFileHeading = "Log file ";

// Writes one time-stamped line to the log file (opened, and emptied, by the first message after
// start or after the close marker) and, unless `fileOnly` is non-zero or the pane is suspended,
// to the pane. The close marker closes the file and is written nowhere.
void WriteLog(std::string_view text, int fileOnly);

// LogMessage is how modules log progress and frames; WriteLog is the writer behind it.
void LogMessage(std::string_view text, int fileOnly = 0);

// Logs, as LogMessage does, a failure that no box reports (a command refused or a reply that
// never came), so that the shell can tell the operation failed.
void LogFailure(std::string_view text, int fileOnly = 0);

// Logs why something failed, for file and pane; a shell without a pane shows it anyway.
void LogNotice(std::string_view text);

// Shows `text` in an OK box captioned with the application's name, then logs it.
void ShowError(std::string_view text);

// While suspended, messages still reach the file but leave the pane alone.
void SuspendLogPane();
void ResumeLogPane();

// The "Clear Log" button: the pane shows a single blank; the file is untouched.
void ClearLog();

// Where the log file is written from its next opening on ("" for kLogFileName in the current
// directory, the start state).
void SetLogFilePath(std::string path);

// Until OpenLogFile, messages reach the pane and the shell but leave the file alone, so that a
// command that fails before it starts keeps the last log.
void DeferLogFile();

// Opens the log file now, locked for as long as it stays open, and emptied by its first line
// (a file it made stays only once a line is written); what stands in the way otherwise (another
// station holds it, the system refuses it). Messages after a refusal reach the file no more.
std::optional<FileProblem> OpenLogFile();

// What the pane shows.
const std::string& LogPaneText();

// Closes the file and returns the log to its start state (empty pane, not suspended).
void ResetLog();

}  // namespace corvex
