// Digitest: a pattern file (*.tpat) run against the digital test board behind the evaluation
// board. The patterns go out in packets of raw text, the board answers each with what the circuit
// drove, and the answers are compared under masks and tolerances. Results go beside the pattern
// file: an annotated copy (".out"), a signal table (".sig") and a waveform (".vcd").
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace corvex {

inline constexpr std::string_view kOutFileSuffix = ".out";
inline constexpr std::string_view kSignalFileSuffix = ".sig";
inline constexpr std::string_view kWaveformFileSuffix = ".vcd";

inline constexpr std::string_view kDefaultDigitestTimeout = "1";
inline constexpr std::string_view kDefaultDigitestLines = "4";
inline constexpr int kMaxDigitestLines = 64;

inline constexpr const char* kTooManyLinesMessage = "Sending too many lines at a time (%d)";
inline constexpr const char* kTooFewLinesMessage = "Sending too few lines at a time (%d)";
// The path, then why, in the system's words.
inline constexpr const char* kCanNotOpenPatternMessage = "Can not open %s: %s";
inline constexpr std::string_view kTimestepAfterPatternsMessage = "Timestep must preceed patterns.";
inline constexpr std::string_view kTimestepRedefinedMessage = "Invalid timestep redefinition.";
inline constexpr std::string_view kTolerancesWarning = "To ne gre z XRF.";
inline constexpr std::string_view kNamesNotDefinedMessage =
    "Signal names not yet defined.\nPlace Tolerances line after the signal names line.";
inline constexpr const char* kTooManyNamesMessage =
    "Too many signal names (more than %d) in '%s' line %d";
inline constexpr const char* kSignalNotAvailableMessage =
    "Signal '%s' requested by PCB is not avalable in file '%s'";
inline constexpr std::string_view kTooManyRequestedMessage = "Too many signals requested by PCB";
inline constexpr std::string_view kAbortingMessage = "Aborting";
inline constexpr const char* kNoSignalListMessage = "No signal list from PCB for '%s'";
inline constexpr const char* kOutOfMemoryMessage = "Out of memory (pat%d)";
inline constexpr const char* kDigitestDoneMessage = "DONE (%s)";
inline constexpr const char* kDigitestErrorsMessage = "%d errors in %s";
inline constexpr std::string_view kDigitestCanceledMessage = "Digitest canceled";

// Output-file lines of structure errors; "%s" is the pattern file's path.
inline constexpr const char* kIncludeInBodyLine = "\t'%s' Invalid include inside body.";
inline constexpr const char* kMissingFileNameLine = "\t'%s' Invalid missing file name.";
inline constexpr const char* kBodyStartLine = "\t'%s' Body must start with a ':' line.";
inline constexpr const char* kPinTypesLine =
    "\t'%s' Must define pin types ('.') ':' in second line.";
inline constexpr const char* kInvalidLineLine = "\t'%s' Invalid line %d: '%s'";
inline constexpr const char* kIncludeDepthLine = "\t'%s' Too many levels of include.";
// After a pattern's text: the board gave no answer to it (it counts as a failure).
inline constexpr std::string_view kNoAnswerMark = "\t*** No answer";
// The character, then the pattern's line.
inline constexpr const char* kNotHexDigitLine = "\t*** Warning: '%c' is not a hex digit (line=%d)";
// Levels of include below the outermost pattern file (a file that includes itself stops here).
inline constexpr int kMaxDigitestIncludeDepth = 8;
inline constexpr std::string_view kIncludeMarker = "<<<<<<<<<<<<< ";
inline constexpr std::string_view kFileEndRule = "..............................................";
inline constexpr std::string_view kTotalRule = "----------------------------------------------";

// The board's answer while it gets ready; asked again until the signal list comes.
inline constexpr std::string_view kTestReadyText = "test ready:";
inline constexpr std::string_view kSignalListCommand = "CC";
inline constexpr std::string_view kEndTestText = "$";

// The settings texts the Test page's "Timeout" and "Send lines" fields and "digiset" set.
struct DigitestSettings {
  std::string timeoutText{kDefaultDigitestTimeout};  // seconds
  std::string linesText{kDefaultDigitestLines};      // lines per packet
};

DigitestSettings& DigitestOptions();

// Set by the Test page's "Cancel"; a run checks it before each line.
int DigitestCancelFlag();
void SetDigitestCancelFlag(int flag);

// 0 when the lines-per-packet text is within 1 to kMaxDigitestLines; else 1 after ShowError.
int CheckDigitestLines(std::string_view linesText);

// Runs one pattern file. The outermost call passes an unopened stream and included 0: it opens
// path + ".out" and writes the total there at the end. `failureCount` grows by the failures of
// the file and its includes. Returns 0, or 1 when the run stopped on an error already shown.
int RunDigitest(const std::string& path, std::ofstream& output, int included, int& failureCount);

// Why the pattern file cannot be read, in the system's words (a folder, too); empty when it can.
std::string PatternFileProblem(const std::string& path);

// The "Select pattern" button with the page's field texts: checks the lines, asks for a file,
// runs it and reports "%d errors in %s". The failure count, or nothing when no file ran or the
// run stopped on an error (already shown).
std::optional<int> SelectAndRunDigitest(const DigitestSettings& fields);

// The "Cancel" button.
void CancelDigitest();

// Back to the start state: default settings, flag cleared, no run in the exchange mode and no
// include under way.
void ResetDigitest();

}  // namespace corvex
