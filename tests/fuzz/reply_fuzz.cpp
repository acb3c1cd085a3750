// Board replies are outside input: walk them as every protocol module does, and decode them as
// each module's decoders do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/hex_field.h"
#include "link/reply_groups.h"
#include "log/log.h"
#include "protocols/felica/replies.h"
#include "protocols/iso14443a/replies.h"
#include "protocols/iso14443b/replies.h"
#include "protocols/iso15693/replies.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void DecodeAsEveryCardModule(std::string_view reply) {
  const auto anticollision = corvex::iso14443a::DecodeAnticollision(reply);
  Check(anticollision.uids.size() <= corvex::iso14443a::kMaxUids);
  for (const auto& uid : anticollision.uids) Check(uid.display == corvex::FormatUID(uid.raw));
  corvex::iso14443a::DecodeRatsReply(reply);

  const auto request = corvex::iso14443b::DecodeRequestReply(reply);
  Check(request.cards.size() <= corvex::iso14443b::kMaxCards);
  for (const auto& card : request.cards) {
    Check(card.pupi.size() == 8 && card.adc <= 3 && card.fo <= 3);
    corvex::iso14443b::DescribeAtqb(card);
  }

  for (const auto& card : corvex::felica::DecodePollingReply(reply)) {
    Check(card.idm.size() == 16 && card.pmm.size() == 16);
  }
  corvex::FirmwareErrorCode(reply);
}

void DecodeAsIso15693(std::string_view reply) {
  const auto inventory = corvex::DecodeInventory15693(reply);
  Check(inventory.uids.size() <= corvex::kMaxUids15693);
  Check(inventory.rows.size() <= static_cast<std::size_t>(corvex::kInventorySlots15693));
  corvex::DecodeTagError15693(reply);
  corvex::DecodeReadSingleBlock15693(reply);
  for (const int blocks : {1, 2, 3, 8}) corvex::DecodeReadMultipleBlocks15693(reply, blocks);
  corvex::DecodeSystemInfo15693(reply);
}

// What an NFC initiator's SDD, Select and Polling answers leave for the page and the programs.
void DecodeAsNfc(std::string_view reply) {
  for (const int kind : {corvex::nfc::kSdd, corvex::nfc::kSelect, corvex::nfc::kPolling}) {
    const int status = corvex::ParseNfcUidReply(kind, reply);
    Check(status == 0 || status == 1);
    Check(corvex::NfcUidTable().size() <= corvex::nfc::kMaxUids);
  }
  // The errors it showed went to the log; start each input with an empty pane.
  corvex::ClearLog();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto groups = corvex::ReplyGroups(reply);
  Check(groups.size() <= corvex::kMaxReplyGroups);
  for (const auto& group : groups) {
    const std::string reversed = corvex::ReverseHexBytes(group.value);
    Check(reversed.size() == group.value.size());
    // Any text, not only the lengths Anticollision keeps, has a display form.
    corvex::FormatUID(group.value);
    corvex::iso14443a::DecodeAts(group.value);
    corvex::DecodeATQB(group.value);
    corvex::DecodePollingResponse(group.value);
  }
  std::string_view cursor = reply;
  std::string field;
  while (!cursor.empty()) {
    corvex::TakeHexField(cursor, field);
    if (!cursor.empty()) cursor.remove_prefix(1);  // step over the character that ended it
  }
  corvex::IsFirmwareErrorReply(reply);
  DecodeAsIso15693(reply);
  DecodeAsEveryCardModule(reply);
  DecodeAsNfc(reply);
  return 0;
}
