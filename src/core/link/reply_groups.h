// The bracketed values of a board reply, walked once for every protocol module.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvex {

inline constexpr std::size_t kMaxReplyGroups = 128;

struct ReplyGroup {
  std::string value;     // hexadecimal digits after "["
  bool complete = true;  // the digits ended at the end of the text, "," or "]"
  std::string strength;  // digits after a "," that follows the value, if any
};

// Walks `reply` from "[" to "[" (at most kMaxReplyGroups groups); groups that start with "]",
// "z" or "Z" (empty slot, collision) are skipped, and a "[" that ends the text ends the walk.
std::vector<ReplyGroup> ReplyGroups(std::string_view reply);

// A reply containing "[x" is the firmware's error report.
bool IsFirmwareErrorReply(std::string_view reply);

}  // namespace corvex
