/*
 * Decodes the board's ISO 15693 answers into what the page shows: inventory slots and UIDs, block
 * data, system information and tag error codes. Answers come as bracketed hex groups, and UIDs and
 * block data are turned into display order with ReverseHexBytes. DecodeInventory15693 walks the
 * reply one '[' per time slot through DecodeSlot, which moves a shared string_view forward and
 * fills one Inventory15693. The block and error decoders look only at the first bracketed answer
 * and split on the error bit of its response flags, so one reply yields either block data or a tag
 * error, not both.
 */
#include "protocols/iso15693/replies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "link/hex_field.h"
#include "link/reply_groups.h"
#include "log/log.h"
#include "registers/rssi.h"
#include "text/format_text.h"

namespace corvex {
namespace {

// A UID is eight bytes, so 16 hexadecimal digits.
constexpr std::size_t kUidDigits = 16;
// Response flags and information flags before the UID of a system information answer.
constexpr std::size_t kSystemInfoFlagDigits = 4;

// True when the slot text begins with ']' or 'z'/'Z', the markers that carry no UID; an empty view
// gives false.
bool StartsEmptyOrCollision(std::string_view rest) {
  return !rest.empty() && (rest.front() == ']' || rest.front() == 'z' || rest.front() == 'Z');
}

// The second and third numbers of the RSSI text form "stable.m.a".
std::pair<std::string, std::string> RssiColumns(std::string_view strength) {
  // Example: a text form "12.3.4" gives {"3", "4"}.
  const std::string text = FormatRssi(strength);
  const std::size_t first = text.find('.');
  const std::size_t second = text.find('.', first + 1);
  return {text.substr(first + 1, second - first - 1), text.substr(second + 1)};
}

// One time slot at `rest`, just past its "["; moves `rest` to where the walk goes on.
void DecodeSlot(std::string_view& rest, int slot, Inventory15693& inventory) {
  // An empty slot records nothing and leaves `rest` at its ']', so the next find('[') in
  // DecodeInventory15693 moves past it.
  if (!rest.empty() && rest.front() == ']') return;
  std::string uid;
  // A 'z' marker is consumed on its own and leaves `uid` empty; a hex field that cannot be read
  // abandons the slot with nothing recorded.
  if (StartsEmptyOrCollision(rest)) {
    rest.remove_prefix(1);
  } else if (TakeHexField(rest, uid) != 0) {
    return;
  }
  const std::string displayUid = ReverseHexBytes(uid);
  // Only real UIDs enter the UID list; a collision can still get a row below when its signal is
  // not 0.
  if (!uid.empty()) inventory.uids.push_back(displayUid);

  // Without a ",strength" part no row is made, even for a tag, so `uids` and `rows` can differ in
  // size.
  if (rest.empty() || rest.front() != ',') return;
  rest.remove_prefix(1);
  std::string strength;
  if (TakeHexField(rest, strength) != 0) return;
  auto [m, a] = RssiColumns(strength);
  // A collision slot without signal is no row; a tag's slot always is.
  if (m == "0" && a == "0" && uid.empty()) return;
  inventory.rows.push_back({InventorySlotLabel15693(slot), displayUid, std::move(m), std::move(a)});
}

// Response flags, then an error code when the error flag is set.
constexpr std::size_t kByteDigits = 2;
// Bit 0 of the response flags byte.
constexpr unsigned kErrorFlag = 0x01;

struct TagErrorCode {
  unsigned code;
  std::string_view meaning;
};
constexpr std::array<TagErrorCode, 9> kTagErrorCodes = {{
    {0x01, "command not supported"},
    {0x02, "command not recognised"},
    {0x03, "option not supported"},
    {0x0F, "unknown error"},
    {0x10, "block not available"},
    {0x11, "block already locked"},
    {0x12, "block locked (content cannot change)"},
    {0x13, "block not successfully programmed"},
    {0x14, "block not successfully locked"},
}};
// Codes the standard leaves to the manufacturers' custom commands.
constexpr unsigned kFirstCustomErrorCode = 0xA0;
constexpr unsigned kLastCustomErrorCode = 0xDF;

// The byte at the front of `text`: exactly two hexadecimal digits.
std::optional<unsigned> LeadingByte(std::string_view text) {
  // A one-digit or non-hexadecimal front gives nothing, so a truncated answer counts neither as an
  // error nor as a readable code.
  if (text.size() < kByteDigits) return std::nullopt;
  const std::string_view digits = text.substr(0, kByteDigits);
  const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (!std::ranges::all_of(digits, isHexDigit)) return std::nullopt;
  return ParseHexNumber(digits);
}

bool IsErrorAnswer(std::string_view answer) {
  const auto flags = LeadingByte(answer);
  return flags && (*flags & kErrorFlag) != 0;
}

// Block data after the two digits of the response flags; nothing for an error answer, whose
// error code is no data.
std::optional<std::string_view> BlockData(std::string_view reply) {
  // An answer holding only the flag byte gives empty data: "[00]" yields "".
  const auto text = FirstBracketedText(reply);
  if (!text || IsErrorAnswer(*text)) return std::nullopt;
  return text->size() > kByteDigits ? text->substr(kByteDigits) : std::string_view();
}

std::string LowerCaseByte(std::string_view digits) {
  // A byte that does not parse shows as "00".
  return FormatText("%2.2x", ParseHexNumber(digits).value_or(0));
}

}  // namespace

std::string InventorySlotLabel15693(int slot) {
  static constexpr std::string_view kRounds = "ABCDE";
  // Example: slot 37 is round 2 and 37 % 16 = 5, so "5B"; slots 96 to 127 are round 6, past the
  // letters, and show plain numbers.
  const int round = slot / 16;
  std::string label = std::to_string(slot % 16);
  if (round >= 1 && round <= static_cast<int>(kRounds.size())) {
    label += kRounds[static_cast<std::size_t>(round - 1)];
  }
  return label;
}

Inventory15693 DecodeInventory15693(std::string_view reply) {
  Inventory15693 inventory;
  std::string_view rest = reply;
  // Each '[' starts the next slot, so slot numbers count bracket groups from the reply's start;
  // the walk also stops once kMaxUids15693 UIDs are kept, even before the last slot.
  for (int slot = 0; slot < kInventorySlots15693 && inventory.uids.size() < kMaxUids15693; ++slot) {
    const std::size_t open = rest.find('[');
    if (open == std::string_view::npos) break;
    rest.remove_prefix(open + 1);
    DecodeSlot(rest, slot, inventory);
  }
  return inventory;
}

std::string_view TagErrorMeaning15693(unsigned code) {
  // Example: 0x10 gives "block not available", 0xB3 falls in the custom range, and 0x20 is
  // "reserved error code".
  for (const TagErrorCode& known : kTagErrorCodes) {
    if (known.code == code) return known.meaning;
  }
  if (code >= kFirstCustomErrorCode && code <= kLastCustomErrorCode) {
    return "custom command error";
  }
  return "reserved error code";
}

std::optional<std::string> DecodeTagError15693(std::string_view reply) {
  const auto text = FirstBracketedText(reply);
  if (!text || !IsErrorAnswer(*text)) return std::nullopt;
  // IsErrorAnswer has already proved two flag digits, so the code is read right after them:
  // "[0110]" gives "Tag error 10: block not available".
  const auto code = LeadingByte(text->substr(kByteDigits));
  if (!code) return std::string(kTagErrorWithoutCodeMessage);
  return FormatText(kTagErrorMessage, FormatText("%2.2X", *code).c_str(),
                    std::string(TagErrorMeaning15693(*code)).c_str());
}

std::string ReverseBlockBytes(std::string_view data, int blockCount) {
  if (blockCount <= 0) return {};
  // Example: 17 digits in 2 blocks make 8-digit blocks and the last digit is dropped; more blocks
  // than digits make every block empty.
  const std::size_t blockLength = data.size() / static_cast<std::size_t>(blockCount);
  std::string result;
  for (int block = 0; block < blockCount; ++block) {
    result +=
        ReverseHexBytes(data.substr(static_cast<std::size_t>(block) * blockLength, blockLength));
  }
  return result;
}

std::optional<std::string> DecodeReadSingleBlock15693(std::string_view reply) {
  const auto data = BlockData(reply);
  if (!data) return std::nullopt;
  return ReverseHexBytes(*data);
}

std::optional<std::string> DecodeReadMultipleBlocks15693(std::string_view reply, int blockCount) {
  const auto data = BlockData(reply);
  if (!data) return std::nullopt;
  return ReverseBlockBytes(*data, blockCount);
}

std::optional<SystemInfo15693> DecodeSystemInfo15693(std::string_view reply) {
  const std::size_t open = reply.find('[');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view rest = reply.substr(open + 1);
  // A bracket that opens on ']' or a collision marker, or holds fewer than four digits, has no
  // system information.
  if (StartsEmptyOrCollision(rest) || rest.size() < kSystemInfoFlagDigits) return std::nullopt;
  rest.remove_prefix(kSystemInfoFlagDigits);
  std::string digits;
  // At least 24 digits: 16 of the UID, then DSFID, AFI, number of blocks and block size, two
  // digits each, taken from those fixed positions.
  if (TakeHexField(rest, digits) != 0 || digits.size() < kUidDigits + 8) return std::nullopt;
  const std::string_view view = digits;
  return SystemInfo15693{
      ReverseHexBytes(view.substr(0, kUidDigits)), LowerCaseByte(view.substr(kUidDigits, 2)),
      LowerCaseByte(view.substr(kUidDigits + 2, 2)), LowerCaseByte(view.substr(kUidDigits + 4, 2)),
      LowerCaseByte(view.substr(kUidDigits + 6, 2))};
}

int CheckSystemInfoUid15693(const SystemInfo15693& info, int addressed,
                            std::string_view requestedUid) {
  // Requests that are not addressed are never checked; the UIDs compare as exact strings, so a
  // difference in letter case counts as a mismatch.
  if (addressed == 0 || info.uid == requestedUid) return 0;
  ShowError(
      FormatText(kInvalidUidInReplyMessage, info.uid.c_str(), std::string(requestedUid).c_str()));
  return 1;
}

std::vector<std::string> ScanReplyUids15693(std::string_view reply, std::size_t maximum) {
  std::vector<std::string> uids;
  for (const ReplyGroup& group : ReplyGroups(reply)) {
    if (uids.size() >= maximum) break;
    // Incomplete groups and values of any length but 16 digits are skipped, and the scan stops
    // once `maximum` UIDs are kept.
    if (group.complete && group.value.size() == kUidDigits) {
      uids.push_back(ReverseHexBytes(group.value));
    }
  }
  return uids;
}

}  // namespace corvex
