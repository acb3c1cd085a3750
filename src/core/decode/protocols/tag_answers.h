// What ISO 15693, Brisa and EPC tags answer through the board: one bracket group per answer or
// time slot ("[]": nothing heard, "[z]": a collision, else the answer's digits, maybe followed by
// "," and more digits), each tag's answer to a request opening with its response flags.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/explanation.h"

namespace corvex::decode {

// An explanation with a name and nothing else yet.
Explanation Named(std::string name);

struct AnswerGroup {
  enum class Kind { kEmpty, kCollision, kAnswer };
  Kind kind = Kind::kEmpty;
  std::string digits;  // kAnswer only
  std::string extra;   // the digits after ",": a signal strength or a tag's information
};

// Every bracket group of `reply` in order, whatever stands between them (line ends); nothing
// when there is none or one is not hexadecimal digits closed by "]".
std::optional<std::vector<AnswerGroup>> AnswerGroups(std::string_view reply);

// Whole bytes of hexadecimal digits, at least one.
bool IsHexBytes(std::string_view digits);

// The name of a round's reply: "no tag", "1 tag", "3 tags", or "collision" when nothing but
// collisions was heard.
std::string TagsFoundName(std::size_t tags, std::size_t collisions);

// A round's reply, one bracket group per time slot: each slot that heard something under
// "slot " + `slotLabel`, valued `tagText` of the tag's answer or "collision", with the RSSI where
// the group carries one; then the count of collisions (when any) and of empty slots. Named as
// TagsFoundName names it; unknown when the reply holds no groups.
Explanation ExplainSlotRound(std::string_view reply,
                             const std::function<std::string(std::size_t)>& slotLabel,
                             const std::function<std::string(const AnswerGroup&)>& tagText);

// An RSSI value and its text form: "42 (1.0.2)".
std::string StrengthText(std::string_view strength);

// "E007000012345678 (as sent 78563412000007E0)" for `asSent` least significant byte first;
// `how` names the direction ("sent", "received").
std::string BothByteOrders(std::string_view asSent, std::string_view how);

// One tag's answer to a request as `explanation` (named "no answer", "collision", "tag error"
// with its error code, or "done" with the response flags) and the digits after its response
// flags when it carries no error.
struct TagAnswer {
  Explanation explanation;
  std::optional<std::string> data;
};

// Unknown when the reply is no single bracket group.
TagAnswer ReadTagAnswer(std::string_view reply);

}  // namespace corvex::decode
