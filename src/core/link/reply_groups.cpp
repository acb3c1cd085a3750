/*
 * Reads board replies as views of the text: ReplyGroups walks the bracketed groups,
 * FirstBracketedText takes a single answer, and the two error functions look for the firmware's
 * "[x" report.
 */
#include "link/reply_groups.h"

#include <utility>

#include "link/hex_field.h"

namespace corvex {

std::vector<ReplyGroup> ReplyGroups(std::string_view reply) {
  std::vector<ReplyGroup> groups;
  std::string_view rest = reply;
  // examined counts every "[" found, skipped groups too, so even a reply made only of empty slots
  // stops after kMaxReplyGroups.
  for (std::size_t examined = 0; examined < kMaxReplyGroups; ++examined) {
    const std::size_t open = rest.find('[');
    if (open == std::string_view::npos || open + 1 == rest.size()) {
      break;
    }
    rest.remove_prefix(open + 1);
    const char first = rest.front();
    if (first == ']' || first == 'z' || first == 'Z') {
      continue;
    }

    ReplyGroup group;
    // TakeHexField moves rest past the digits; only a value that ended cleanly may be followed by
    // a strength.
    group.complete = TakeHexField(rest, group.value) == 0;
    if (group.complete && !rest.empty() && rest.front() == ',') {
      rest.remove_prefix(1);
      TakeHexField(rest, group.strength);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<std::string_view> FirstBracketedText(std::string_view reply) {
  const std::size_t open = reply.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = reply.find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  // "ab[12]" gives open 2, close 5 and "12"; "[]" gives an empty view, not nothing.
  return reply.substr(open + 1, close - open - 1);
}

namespace {

constexpr std::string_view kErrorReportStart = "[x";

}  // namespace

bool IsFirmwareErrorReply(std::string_view reply) {
  return reply.find(kErrorReportStart) != std::string_view::npos;
}

std::optional<unsigned> FirmwareErrorCode(std::string_view reply) {
  const std::size_t start = reply.find(kErrorReportStart);
  if (start == std::string_view::npos) return std::nullopt;
  // "[x" with no digit after it yields 0, which is still an error code rather than nothing.
  return ParseHexNumber(reply.substr(start + kErrorReportStart.size())).value_or(0);
}

}  // namespace corvex
