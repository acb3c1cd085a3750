// Loading a test program: the main file and the files it includes are read, every line is
// checked, what is wrong is shown line by line, and the program store is refilled. The file
// chooser belongs to the caller; the loader takes a path.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvex {

// What the file chooser offers.
inline constexpr std::string_view kProgramFileFilter =
    "Test Program (*.tp)|*.tp|All Files (*.*)|*.*||";

// A physical line may hold this many characters (without its line end), and so may an "info"
// line joined with its continuation lines.
inline constexpr std::size_t kMaxProgramLineLength = 1022;
// Levels of include below the main file.
inline constexpr int kMaxIncludeDepth = 9;
// A word of a keyword line, as the runner splits it, holds this many characters, and so does a
// "send_raw" text.
inline constexpr std::size_t kMaxRunWordLength = 259;
// "error" and "onerror" texts, and "onerror" labels.
inline constexpr std::size_t kMaxProgramTextLength = 512;

// Messages shown with the application's name as caption.
inline constexpr std::string_view kCanNotOpenProgramMessage = "Can not open ";  // + the path
inline constexpr const char* kMissingLabelMessage = "Missing label for goto %s (%s)";
inline constexpr const char* kLoadSummaryMessage = "Summary: %d errors found.";

// Messages about one line, shown with an empty caption.
inline constexpr const char* kLineTooLongMessage = "Line too long. Aborting (%s:%d)";
inline constexpr const char* kWordTooLongMessage = "Word too long (%s:%d)";
inline constexpr const char* kInvalidProgramKeywordMessage = "Invalid keyword '%s' (%s:%d)";
inline constexpr std::string_view kHugeProgramMessage = "Huge test program";
inline constexpr const char* kTooManyIncludeLevelsMessage =
    "Too many levels of include '%s' (%s:%d)";
inline constexpr const char* kCanNotOpenIncludeMessage = "Can not open '%s' (%s:%d)";
inline constexpr const char* kWarningTooLongMessage = "Warning too long (%s:%d)";
inline constexpr const char* kAddressTooLongMessage = "Address too long (%s:%d)";
inline constexpr const char* kTooManyCountersMessage = "Too many error counters at '%s' (%s:%d)";
inline constexpr const char* kTooManyLabelsMessage = "Too many labels at '%s' (%s:%d)";
inline constexpr const char* kLabelRedefinedMessage = "Label %s redefined (%s: %d)";
inline constexpr const char* kTooManyGotosMessage = "Too many gotos at '%s' (%s:%d)";
inline constexpr const char* kNumberExpectedMessage = "Number expected '%s' (%s:%d)";
inline constexpr const char* kTwoNumbersExpectedMessage = "Two numbers expected '%s' (%s:%d)";
inline constexpr const char* kInvalidFirstOperandMessage = "Invalid first operand '%s' (%s:%d)";
inline constexpr const char* kInvalidOperatorMessage = "Invalid operator '%s' (%s:%d)";
inline constexpr const char* kInvalidSecondOperandMessage = "Invalid second operand '%s' (%s:%d)";
inline constexpr const char* kInvalidModuleMessage = "Invalid module '%s' (%s:%d)";
inline constexpr const char* kUndefinedCounterMessage = "Undefined error counter '%s' (%s:%d)";
inline constexpr const char* kOddMaskMessage = "Mask - expecting even number of characters (%s:%d)";
inline constexpr const char* kMaskLengthMessage =
    "Mask and target must be of the same length (%s:%d)";

struct LoadResult {
  bool opened = false;         // the main file could be read
  bool stoppedAtOnce = false;  // a line too long, an include that failed, a bad "digiset"
  int errors = 0;              // counted errors (warnings and module messages do not count)
  int refusedModuleLines = 0;  // lines that a module's handler refused (it showed why)
  bool kept = false;           // the program is stored and can run
};

// Loads the program at `path` into Program(). Every message is shown as it is found; a load
// that counts an error or stops at once keeps no line, so that nothing of it can run.
LoadResult LoadTestProgram(std::string_view path);

// An include's file name, relative to the directory of the file that includes it (test
// programs and pattern files alike).
std::string IncludePath(std::string_view includingPath, std::string_view fileName);

}  // namespace corvex
