/*
 * Turns the board's bracketed tag replies into explanations. AnswerGroups calls TakeGroup once per
 * "[" and collects AnswerGroup values; TakeGroup reads digit runs through TakeDigits.
 * ExplainSlotRound treats those groups as time slots and names the round with TagsFoundName.
 * ReadTagAnswer needs exactly one group and reads its leading response flags byte. Both fall back
 * to UnknownExplanation when the reply does not parse.
 */
#include "decode/protocols/tag_answers.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "decode/payload_text.h"
#include "protocols/iso15693/replies.h"
#include "registers/rssi.h"

namespace corvex::decode {
namespace {

// Bits of the first byte of a tag's answer; the error bit decides whether ReadTagAnswer returns
// data or an error.
constexpr unsigned kErrorFlag = 0x01;
constexpr unsigned kExtensionFlag = 0x08;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Consumes the longest run of hexadecimal digits at the front of `rest`, possibly none.
std::string TakeDigits(std::string_view& rest) {
  std::size_t length = 0;
  while (length < rest.size() && IsHexDigit(rest[length])) ++length;
  std::string digits(rest.substr(0, length));
  rest.remove_prefix(length);
  return digits;
}

// One group at `rest`, just past its "["; moves `rest` past its "]".
std::optional<AnswerGroup> TakeGroup(std::string_view& rest) {
  // A group with no digits stays kEmpty, so "[]" and "[,42]" both parse as empty. A collision must
  // be a lone "z" or "Z" followed by "," or "]", so "[z1]" fails.
  AnswerGroup group;
  if (!rest.empty() && (rest.front() == 'z' || rest.front() == 'Z')) {
    group.kind = AnswerGroup::Kind::kCollision;
    rest.remove_prefix(1);
  } else {
    group.digits = TakeDigits(rest);
    if (!group.digits.empty()) group.kind = AnswerGroup::Kind::kAnswer;
  }
  if (!rest.empty() && rest.front() == ',') {
    rest.remove_prefix(1);
    group.extra = TakeDigits(rest);
    // A "," with no digits after it makes the whole group unreadable.
    if (group.extra.empty()) return std::nullopt;
  }
  if (rest.empty() || rest.front() != ']') return std::nullopt;
  rest.remove_prefix(1);
  return group;
}

// Names the set bits after the byte's HexByte text: 0x09 gives "error, extension" and 0x00 gives
// "no error".
std::string ResponseFlagsText(unsigned flags) {
  std::string named;
  if ((flags & kErrorFlag) != 0) named = "error";
  if ((flags & kExtensionFlag) != 0) named += named.empty() ? "extension" : ", extension";
  return HexByte(flags) + " (" + (named.empty() ? "no error" : named) + ")";
}

}  // namespace

Explanation Named(std::string name) {
  Explanation explanation;
  explanation.name = std::move(name);
  return explanation;
}

std::optional<std::vector<AnswerGroup>> AnswerGroups(std::string_view reply) {
  std::vector<AnswerGroup> groups;
  std::string_view rest = reply;
  // Each search restarts in what TakeGroup left, so text between groups is skipped; "[][z][0012]"
  // yields empty, collision and answer.
  for (std::size_t open = rest.find('['); open != std::string_view::npos; open = rest.find('[')) {
    rest.remove_prefix(open + 1);
    auto group = TakeGroup(rest);
    if (!group) return std::nullopt;
    groups.push_back(std::move(*group));
  }
  // A reply with no "[" at all is unknown rather than an empty round.
  if (groups.empty()) return std::nullopt;
  return groups;
}

bool IsHexBytes(std::string_view digits) {
  return !digits.empty() && digits.size() % 2 == 0 && std::ranges::all_of(digits, IsHexDigit);
}

std::string TagsFoundName(std::size_t tags, std::size_t collisions) {
  if (tags == 0) return collisions == 0 ? "no tag" : "collision";
  return std::to_string(tags) + (tags == 1 ? " tag" : " tags");
}

Explanation ExplainSlotRound(std::string_view reply,
                             const std::function<std::string(std::size_t)>& slotLabel,
                             const std::function<std::string(const AnswerGroup&)>& tagText) {
  const auto groups = AnswerGroups(reply);
  if (!groups) return UnknownExplanation(reply);
  Explanation explanation;
  std::size_t tags = 0;
  std::size_t collisions = 0;
  std::size_t empty = 0;
  // Slots are counted from 0 over every group, empty ones included, so a label keeps the slot's
  // position. For "[][z][00AB]" this adds slot 1 as a collision and slot 2 as the tag, names the
  // round "1 tag", and records collisions 1 and empty slots 1.
  for (std::size_t slot = 0; slot < groups->size(); ++slot) {
    const AnswerGroup& group = (*groups)[slot];
    if (group.kind == AnswerGroup::Kind::kEmpty) {
      ++empty;
      continue;
    }
    const bool collision = group.kind == AnswerGroup::Kind::kCollision;
    std::string value = collision ? "collision" : tagText(group);
    if (!group.extra.empty()) value += ", RSSI " + StrengthText(group.extra);
    ++(collision ? collisions : tags);
    explanation.Add("slot " + slotLabel(slot), std::move(value));
  }
  explanation.name = TagsFoundName(tags, collisions);
  if (collisions > 0) explanation.Add("collisions", std::to_string(collisions));
  // Added even when it is 0, unlike the collision count.
  explanation.Add("empty slots", std::to_string(empty));
  return explanation;
}

std::string StrengthText(std::string_view strength) {
  return std::string(strength) + " (" + FormatRssi(strength) + ")";
}

std::string BothByteOrders(std::string_view asSent, std::string_view how) {
  return ReversedBytes(asSent) + " (as " + std::string(how) + " " + std::string(asSent) + ")";
}

TagAnswer ReadTagAnswer(std::string_view reply) {
  const auto groups = AnswerGroups(reply);
  // Two groups, or none, make the reply unknown even when each group reads.
  if (!groups || groups->size() != 1) return {UnknownExplanation(reply), std::nullopt};
  const AnswerGroup& group = groups->front();
  if (group.kind == AnswerGroup::Kind::kEmpty) return {Named("no answer"), std::nullopt};
  if (group.kind == AnswerGroup::Kind::kCollision) {
    return {Named("collision").Note("tags answered differently"), std::nullopt};
  }
  const PayloadText answer(group.digits);
  const auto flags = answer.Byte(0);
  // Unknown when the flags byte does not read or a digit is left over.
  if (!flags || answer.HasOddDigit()) return {UnknownExplanation(reply), std::nullopt};
  Explanation explanation = Named("done");
  explanation.Add("response flags", ResponseFlagsText(*flags));
  // Without the error bit, the digits after the flags byte are returned as data.
  if ((*flags & kErrorFlag) == 0) return {std::move(explanation), std::string(answer.Bytes(1))};
  explanation.name = "tag error";
  // The error code is the byte after the flags and is shown only when it reads.
  if (const auto code = answer.Byte(1)) {
    explanation.Add("error code",
                    HexByte(*code) + " (" + std::string(TagErrorMeaning15693(*code)) + ")");
  }
  explanation.Note(DecodeTagError15693(reply).value_or(std::string()));
  return {std::move(explanation), std::nullopt};
}

}  // namespace corvex::decode
