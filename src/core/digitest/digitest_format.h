// The pattern-file format of Digitest: how a line is recognised, the bit texts of patterns,
// masks and pin types, the directives ("#>> Debug:" and the like) and the tolerance list.
// Pure functions: the run (script/digitest.h) reads the file and talks to the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// Signals a body may name, and request slots a board may list: one bit each in a Bits value.
inline constexpr std::size_t kMaxDigitestSignals = 64;

// One bit per signal, signal s in bit s (signal 0 is the first name, the most significant
// binary digit of a pattern's text).
using Bits = std::uint64_t;

enum class PatternLineKind {
  kSkip,       // empty, or nothing left once the comment is cut
  kComment,    // '#': copied to the output
  kDirective,  // "#>>": a directive, also copied
  kInclude,    // ">include" name
  kNames,      // ':' names
  kPinTypes,   // '.' hex
  kMask,       // ',' hex
  kBodyEnd,    // '$'
  kPattern,    // a digit or 'A' to 'F' first
  kInvalid,    // any other first character
};

struct PatternLine {
  PatternLineKind kind = PatternLineKind::kSkip;
  // Comments and directives: the line as read, without leading blanks. Others: the text after
  // the first character (the pattern: the whole line), comment cut and trailing blanks removed.
  std::string_view text;
};

// Sorts one physical line (its line end already removed). Leading blanks are skipped, so an
// indented line means what it would mean in the first column.
PatternLine ClassifyPatternLine(std::string_view line);

// The bits of a hexadecimal text: binary digit s (most significant first) is signal s; other
// characters are skipped, and digits beyond the 64th signal are ignored.
Bits BitsFromHex(std::string_view hexText);

// The number of hexadecimal digits of a text (other characters not counted).
std::size_t HexDigitCount(std::string_view text);

// `digits` upper-case hexadecimal digits holding signals 0 to 4 x digits - 1.
std::string HexFromBits(Bits bits, std::size_t digits);

// Hexadecimal digits for `signals` signals: one per four, rounded up.
constexpr std::size_t DigitsForSignals(std::size_t signals) { return (signals + 3) / 4; }

// The names of a ':' line (the text after the ':'), split at ',' and ';', blanks around each
// name removed; empty names are kept, as the board's list marks an empty slot with one.
std::vector<std::string> SplitSignalNames(std::string_view text);

// A directive: "#>>", white space, then one of the keywords.
enum class DirectiveKind { kDebug, kTimestep, kTitle, kTolerances, kInvalid };

struct Directive {
  DirectiveKind kind = DirectiveKind::kInvalid;
  std::string_view argument;  // after the keyword, leading blanks skipped; the bad text if invalid
};

inline constexpr const char* kInvalidDirectiveMessage = "Invalid #>> keyword at '%s'.";

Directive ParseDirective(std::string_view commentLine);

// Per signal: how many patterns earlier and later the expected value may also be found.
struct Tolerance {
  int before = 0;
  int after = 0;
};

inline constexpr const char* kDigitExpectedMessage = "Digit expected at '%s'";
inline constexpr const char* kSpaceExpectedMessage = "Space expected at '%s'";
inline constexpr const char* kSignalNameExpectedMessage = "Signal name expected at '%s'";
inline constexpr const char* kUnexpectedToleranceSignalMessage = "Unexpected tolerance signal '%s'";
inline constexpr std::string_view kBadTolerancesMessage = "Bad tolerances syntax.";

// Reads a tolerance list for the signals `names`. Returns one entry per name, or nothing with
// the first fault's message (one of the four above, filled in) in `error`.
std::optional<std::vector<Tolerance>> ParseTolerances(std::string_view list,
                                                      const std::vector<std::string>& names,
                                                      std::string& error);

}  // namespace corvex
