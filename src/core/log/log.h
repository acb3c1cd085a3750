// The program's one way to record and report: every message goes to the log file
// "rfid-reader.log" in the current directory and, unless kept out, to the log pane.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// The text that closes the log file instead of being written.
inline constexpr std::string_view kLogCloseMarker = "-99";
inline constexpr std::string_view kLogFileName = "rfid-reader.log";

// Writes one time-stamped line to the log file (opened, and emptied, by the first message after
// start or after the close marker) and, unless `fileOnly` is non-zero or the pane is suspended,
// to the pane. The close marker closes the file and is written nowhere.
void WriteLog(std::string_view text, int fileOnly);

// LogMessage is how modules log; WriteLog is the writer behind it.
void LogMessage(std::string_view text, int fileOnly = 0);

// Shows `text` in an OK box captioned with the application's name, then logs it.
void ShowError(std::string_view text);

// While suspended, messages still reach the file but leave the pane alone.
void SuspendLogPane();
void ResumeLogPane();

// The "Clear Log" button: the pane shows a single blank; the file is untouched.
void ClearLog();

// What the pane shows.
const std::string& LogPaneText();

// Closes the file and returns the log to its start state (empty pane, not suspended).
void ResetLog();

}  // namespace corvex
