// Board replies are outside input: walk them as every protocol module will.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/hex_field.h"
#include "link/reply_groups.h"
#include "protocols/iso15693/replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto groups = corvex::ReplyGroups(reply);
  if (groups.size() > corvex::kMaxReplyGroups) __builtin_trap();
  for (const auto& group : groups) {
    const std::string reversed = corvex::ReverseHexBytes(group.value);
    if (reversed.size() != group.value.size()) __builtin_trap();
  }
  std::string_view cursor = reply;
  std::string field;
  while (!cursor.empty()) {
    corvex::TakeHexField(cursor, field);
    if (!cursor.empty()) cursor.remove_prefix(1);  // step over the character that ended it
  }
  corvex::IsFirmwareErrorReply(reply);
  corvex::DecodeTagError15693(reply);
  return 0;
}
