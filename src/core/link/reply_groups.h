// The bracketed values of a board reply, walked once for every protocol module.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

inline constexpr std::size_t kMaxReplyGroups = 128;

struct ReplyGroup {
  std::string value;     // hexadecimal digits after "["
  bool complete = true;  // the digits ended at the end of the text, "," or "]"
  std::string strength;  // digits after a "," that follows the value, if any

  friend bool operator==(const ReplyGroup&, const ReplyGroup&) = default;
};

// Walks `reply` from "[" to "[" (at most kMaxReplyGroups groups); groups that start with "]",
// "z" or "Z" (empty slot, collision) are skipped, and a "[" that ends the text ends the walk.
// The limit counts every "[" examined, skipped or not. A group whose digits end at any other
// character is returned with `complete` false, and the walk goes on from that character.
std::vector<ReplyGroup> ReplyGroups(std::string_view reply);

// The text between a reply's first "[" and the first "]" after it (a single answer: a register
// value, a tag's response); nothing when either is missing.
std::optional<std::string_view> FirstBracketedText(std::string_view reply);

// A reply containing "[x" is the firmware's error report.
bool IsFirmwareErrorReply(std::string_view reply);

// The code of the firmware's error report: the hexadecimal number after the first "[x", read
// as "%x" reads it (0 when no digit follows); nothing when the reply is no error report.
std::optional<unsigned> FirmwareErrorCode(std::string_view reply);

}  // namespace corvex
