// Running the loaded test program: its lines in order, with jumps, module lines performed by
// their module's handler, commands sent, the board's replies checked, failures counted per
// file, error counter and sample, and the report files written.
#pragma once

#include <string>
#include <vector>

namespace corvex {

inline constexpr const char* kStartingFileMessage = "============ Starting '%s'";
inline constexpr std::string_view kLineEchoPrefix = "... ";
inline constexpr const char* kEndOfFileMessage = "End of '%s'%s";
inline constexpr const char* kFileErrorsMessage = " ***** %d ERRORS";
inline constexpr std::string_view kContinueCaption = "Continue?";
inline constexpr const char* kGoToLabelCaption = "Go to label %s?";
inline constexpr const char* kNewSampleMessage =
    "==================== SAMPLE %d =================================";
inline constexpr const char* kSampleEndMessage = "\t\t\t==== SAMPLE %3d =====================";
inline constexpr const char* kSampleErrorsMessage = "\t\t\t=\t\t\t%5d errors  =";
inline constexpr std::string_view kSampleRuleMessage =
    "\t\t\t=====================================";
inline constexpr const char* kSampleSummaryMessage = "Sample %d has %d error%c - check report";
inline constexpr const char* kShowErrorsMessage = "%s%d %s'%s'";
inline constexpr const char* kShowErrorsLimit = "(%d) ";
inline constexpr const char* kTitleMessage = "------------------------> %s";
inline constexpr std::string_view kFailurePrefix = "*** ";
inline constexpr std::string_view kQuietFailurePrefix = "* ";

inline constexpr const char* kRunLabelMissingMessage = "*** No label '%s' in '%s' ***";
inline constexpr const char* kNoDesktopMessage = "*** moveto does nothing: %s ***";
inline constexpr const char* kDigitestTestErrorsMessage = "%d errors in test '%s'";
// A "digitest" line's error box closes itself after this long.
inline constexpr int kDigitestBoxMilliseconds = 5000;

struct RunSettings {
  std::string sampleNumberField;  // the Test page's "Sample Number" field
  bool selfPaceChecked = false;   // the Test page's "Self Pace Demo" box
};

enum class RunEnd {
  kCompleted,    // after the last line
  kCancelled,    // Cancel in a box of the run
  kSendFailed,   // a command could not be sent
  kInterrupted,  // a stop request (link/stop_request.h) came before the line
};

// One check line that failed.
struct CheckFailure {
  int fileIndex = 0;
  int counterIndex = -1;  // the error counter it was counted in, -1 for none
  int lineIndex = 0;
  std::vector<std::string> messages;  // none for a failed length check ("? %n")
};

struct RunResult {
  int sample = 0;  // the sample number the run began with
  RunEnd end = RunEnd::kCompleted;
  int lineIndex = -1;  // where the run stopped early
  std::vector<CheckFailure> failures;
};

// Runs Program() once; a program that did not load runs nothing.
RunResult RunTestProgram(const RunSettings& settings);

}  // namespace corvex
