// The check lines of test programs: the bracketed blocks of the board's last reply compared
// with the values a program expects. Pure functions; the runner counts and reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// "%s%s" is the failure prefix and the program's error text.
inline constexpr const char* kBlockDiffersMessage = "%s%s ('%s' != '%s')[%d]";
inline constexpr const char* kValueExpectedMessage = "%s%s ('%s' expected)";

struct CheckOutcome {
  bool failed = false;
  std::vector<std::string> messages;  // none for a failed length check
};

// What stands before each failure message.
struct FailureWording {
  std::string_view prefix;       // "*** ", or "* " in quiet statistics
  std::string_view errorString;  // the text of the last "error" line
};

// "?": `operands` are "%" + a length (the first block must have that many characters), or
// [mask operator] expected values, compared in order with the reply's blocks. A block is the
// text between '[' and the next ']' (or the end of the reply); empty blocks "[]" are skipped,
// "*" accepts any block or none, and a mask ("|", "&" or "^") is combined with each block
// first. Blocks beyond the expected values do not count.
CheckOutcome CheckBlocksInOrder(std::string_view reply, std::string_view operands,
                                const FailureWording& wording);

// "??": each value must stand somewhere in the reply as "[value]".
CheckOutcome CheckEachValue(std::string_view reply, std::string_view operands,
                            const FailureWording& wording);

// "?-": one of the values must stand in the reply as "[value]"; "-" stands for "[]".
CheckOutcome CheckAnyValue(std::string_view reply, std::string_view operands,
                           const FailureWording& wording);

}  // namespace corvex
