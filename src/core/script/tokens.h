// The lexical toolkit of test programs, shared by the loader, the runner and every protocol's
// command handler: keyword lookup, the load-time token reader with its diagnostic, the run-time
// word splitter, and bitwise operations on hexadecimal texts.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace corvex {

// A keyword table: the index of an entry is its identity.
using KeywordTable = std::span<const std::string_view>;

// What FindKeyword returns for a word the table lacks, and for a word starting with '#'.
inline constexpr int kNoKeyword = -1;
inline constexpr int kCommentWord = -2;

// The index of `word` in `table` (exact, case-sensitive), kNoKeyword when absent, kCommentWord
// for a comment (a word starting with '#').
int FindKeyword(std::string_view word, KeywordTable table);

// Blanks (white space) and commas separate the words of a program line.
bool IsWordSeparator(char c);

inline constexpr const char* kShortTokenMessage = "Short '%s' (%s:%d)";

// Reads the next token of a program line at `cursor` (advanced past it) into `token`. Blanks and
// commas separate tokens. A token opened by either quote runs to the next quote of either kind,
// which the cursor passes, or to the end of the line; it may be empty and hold blanks and commas.
// Any other token ends at a separator, on which the cursor stays. Returns 0, or 1 when the line
// holds no further token (the token unchanged), after counting one error and leaving
// kShortTokenMessage (filled with what, file name, line number) in `message` (never shown here).
int NextToken(std::string_view& cursor, std::string& token, std::string_view what, int& errorCount,
              std::string_view fileName, int lineNumber, std::string& message);

// The runner's splitter: the next word up to white space or a comma; quotes are ordinary
// characters. Returns 1, leaving cursor and word unchanged, when nothing is left.
int TakeWord(std::string_view& cursor, std::string& word);

// The longest text CombineHex leaves in its target.
inline constexpr std::size_t kCombinedHexCapacity = 255;

// Combines `target` pair by pair with `mask` ('|', '&' or '^') into upper-case hexadecimal
// digits. A pair is worth the hexadecimal digits it starts with (none: 0). Only pairs complete in
// both texts are combined; the rest of the target (an odd last digit, or what lies beyond the
// mask) follows unchanged, so that a reply block of the wrong length still differs from the value
// it is checked against. The result is cut at kCombinedHexCapacity characters. Returns 0.
int CombineHex(std::string& target, std::string_view mask, char op);

// The common keywords of the test-program language, in their fixed order.
inline constexpr std::array<std::string_view, 29> TestKeywords = {
    "continue", "demo",   "error",    "goto",     "include", "info",      "init_errcnt", "label",
    "math",     "module", "moveto",   "onerror",  "quiet",   "reconnect", "repeat",      "report",
    "sample",   "send",   "send_raw", "showerr",  "stat",    "title",     "wait",        "xcel",
    "?",        "??",     "?-",       "digitest", "digiset"};

// The index of each keyword in TestKeywords.
enum TestKeyword : int {
  kContinueKeyword,
  kDemoKeyword,
  kErrorKeyword,
  kGotoKeyword,
  kIncludeKeyword,
  kInfoKeyword,
  kInitErrcntKeyword,
  kLabelKeyword,
  kMathKeyword,
  kModuleKeyword,
  kMovetoKeyword,
  kOnerrorKeyword,
  kQuietKeyword,
  kReconnectKeyword,
  kRepeatKeyword,
  kReportKeyword,
  kSampleKeyword,
  kSendKeyword,
  kSendRawKeyword,
  kShowerrKeyword,
  kStatKeyword,
  kTitleKeyword,
  kWaitKeyword,
  kXcelKeyword,
  kCheckKeyword,
  kCheckEachKeyword,
  kCheckAnyKeyword,
  kDigitestKeyword,
  kDigisetKeyword,
};

inline constexpr std::array<std::string_view, 2> kDigisetOptions = {"timeout", "nlines"};

}  // namespace corvex
