/*
 * Builds and sends the ISO 15693 requests of the page and test programs. Each row of kCommands
 * gives a board command, the request's code, the fields it takes and a data length;
 * Build15693Payloads puts board command, RequestFlags15693 and code in front, and AppendFields
 * adds the checked fields. Send15693Command sends only after SetProtocol15693 has stored a coding,
 * and both read the shared Params15693, which also sits in the module state beside the page's last
 * inventory UIDs. Write Multiple Blocks is split into one Write Single Block per block.
 */
#include "protocols/iso15693/requests.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "link/hex_field.h"
#include "link/link.h"
#include "protocols/chip_setup.h"
#include "protocols/iso15693/replies.h"
#include "protocols/payload_builder.h"
#include "protocols/protocol_gate.h"
#include "text/format_text.h"

namespace corvex {
namespace {

constexpr unsigned kUid = kUidField15693;
constexpr unsigned kFirst = kFirstBlockField15693;
constexpr unsigned kCount = kNumberOfBlocksField15693;
constexpr unsigned kData = kDataField15693;

// Inventory goes as board command "14", every other request as "18"; Write Multiple Blocks shares
// code "21" with Write Single Block because it is sent as single writes, and its data length comes
// from the block count, not from this table.
constexpr std::array<Command15693, kCommandCount15693> kCommands = {{
    {"Inventory", "14", "01", kAfiField15693, 0},
    {"Read Single Block", "18", "20", kUid | kFirst, 0},
    {"Write Single Block", "18", "21", kUid | kFirst | kData, 8},
    {"Lock Block", "18", "22", kUid | kFirst, 0},
    {"Read Multiple Blocks", "18", "23", kUid | kFirst | kCount, 0},
    {"Write Multiple Blocks", "18", "21", kUid | kFirst | kCount | kData, 0},
    {"Stay Quiet", "18", "02", kUid, 0},
    {"Select", "18", "25", kUid, 0},
    {"Reset to Ready", "18", "26", kUid, 0},
    {"Write AFI", "18", "27", kUid | kAfiField15693, 0},
    {"Lock AFI", "18", "28", kUid, 0},
    {"Write DSFID", "18", "29", kUid | kDsfidField15693, 0},
    {"Lock DSFID", "18", "2A", kUid, 0},
    {"Get System Info", "18", "2B", kUid, 0},
    {"Get Mult.Blk.Sec Status", "18", "2C", kUid | kFirst | kCount, 0},
    {"Write Two Blocks", "18", "A207", kUid | kFirst | kData, 16},
    {"Lock Two Blocks", "18", "A307", kUid | kFirst, 0},
}};

// Inventory: no mask.
constexpr std::string_view kMaskLengthZero = "00";
// Every block of Write Multiple Blocks is one Write Single Block of four bytes.
constexpr std::size_t kBlockDigits = 8;

struct State {
  Iso15693Params params;
  // -1 until SetProtocol15693 stores a coding index; Send15693Command hands it to the protocol
  // gate.
  int coding = -1;
  std::vector<std::string> uids;  // the page's last inventory
};

State& ModuleState() {
  static State state;
  return state;
}

// Only the value 1 puts the UID in the payload, while RequestFlags15693 sets flag 0x20 for any
// value but 0.
bool Addressed(const Iso15693Params& params) { return params.addressedOrOneSlot == 1; }

// The data text holds the blocks least significant byte first, last block first; the tag wants
// the first block first.
std::string FirstBlockFirst(std::string_view data) {
  // Only a two-block text of 16 digits is swapped, so "AAAAAAAABBBBBBBB" becomes
  // "BBBBBBBBAAAAAAAA"; any other length goes on unchanged to Field's check.
  if (data.size() != 2 * kBlockDigits) return std::string(data);
  return std::string(data.substr(kBlockDigits)) + std::string(data.substr(0, kBlockDigits));
}

// Appends the command's fields, each checked.
void AppendFields(PayloadBuilder& payload, const Command15693& command,
                  const Iso15693Params& params, int index) {
  // Fields are appended in this order: UID only when addressed, then first block, block count,
  // data, DSFID and AFI.
  if ((command.fields & kUid) != 0 && Addressed(params))
    payload.Field(0, params.uid, kUidFieldName);
  if ((command.fields & kFirst) != 0) payload.Field(2, params.firstBlock, kFirstBlockFieldName);
  if ((command.fields & kCount) != 0) {
    payload.Field(2, params.numberOfBlocks, kNumberOfBlocksFieldName);
  }
  if ((command.fields & kData) != 0) {
    const std::string data =
        index == kWriteTwoBlocks15693 ? FirstBlockFirst(params.data) : params.data;
    payload.Field(command.dataLength, data, kDataFieldName);
  }
  if ((command.fields & kDsfidField15693) != 0) payload.Field(2, params.dsfid, kDsfidFieldName);
  // In an Inventory the 0x10 flag stands for AFI, so the AFI goes in only when selectOrAfi is 1,
  // and the mask length always follows; the other command with the AFI field, Write AFI, always
  // takes it.
  if (index == kInventory15693) {
    if (params.selectOrAfi == 1) payload.Field(2, params.afi, kAfiFieldName);
    payload.Add(kMaskLengthZero);
  } else if ((command.fields & kAfiField15693) != 0) {
    payload.Field(2, params.afi, kAfiFieldName);
  }
}

// One Write Single Block per block, from the first block up; the data text holds the last
// block first.
std::optional<std::vector<std::string>> WriteMultipleBlocksPayloads(const std::string& start,
                                                                    const Iso15693Params& params) {
  // The field holds the count minus one, so "01" means two blocks; an unparsable count gives one
  // block and an unparsable first block starts at 0.
  const long long blocks = ParseHexNumber(params.numberOfBlocks).value_or(0) + 1LL;
  unsigned block = ParseHexNumber(params.firstBlock).value_or(0);
  // Eight digits per block, capped at INT_MAX so the length fits Field's int.
  const auto dataDigits = static_cast<std::size_t>(
      std::min<long long>(blocks * static_cast<long long>(kBlockDigits), INT_MAX));
  // The data first, then the UID: checked in the order the page shows them.
  PayloadBuilder fields("");
  fields.Field(static_cast<int>(dataDigits), params.data, kDataFieldName);
  if (Addressed(params)) fields.Field(0, params.uid, kUidFieldName);
  const auto checked = fields.Finish();
  if (!checked) return std::nullopt;
  // The data comes first in the checked text, so what follows its dataDigits digits is the UID,
  // empty when not addressed.
  const std::string uid = checked->substr(dataDigits);
  std::vector<std::string> payloads;
  // Walks the data from its end, because its last eight digits are the first block. Example: first
  // block "04", count "01", data "1111111122222222" give a payload with "04" and "22222222", then
  // one with "05" and "11111111".
  for (std::size_t end = dataDigits; end >= kBlockDigits; end -= kBlockDigits, ++block) {
    payloads.push_back(start + uid + FormatText("%02X", block) +
                       checked->substr(end - kBlockDigits, kBlockDigits));
  }
  return payloads;
}

}  // namespace

Iso15693Params& Params15693() { return ModuleState().params; }

int Coding15693() { return ModuleState().coding; }

const std::array<Command15693, kCommandCount15693>& CommandTable15693() { return kCommands; }

std::string RequestFlags15693(const Iso15693Params& params) {
  // Bit 0x08 is never set. Example: high data rate and inventory alone give 0x06, shown as "06".
  const unsigned flags =
      (params.doubleSubCarrier != 0 ? 0x01U : 0U) | (params.highDataRate != 0 ? 0x02U : 0U) |
      (params.inventory != 0 ? 0x04U : 0U) | (params.selectOrAfi != 0 ? 0x10U : 0U) |
      (params.addressedOrOneSlot != 0 ? 0x20U : 0U) | (params.option != 0 ? 0x40U : 0U);
  return FormatText("%2.2X", flags);
}

std::optional<std::vector<std::string>> Build15693Payloads(int index,
                                                           const Iso15693Params& params) {
  // An index outside the table gives nothing.
  if (index < 0 || index >= kCommandCount15693) return std::nullopt;
  const Command15693& command = kCommands.at(static_cast<std::size_t>(index));
  // Example: Inventory with flags 0x26 starts "142601".
  const std::string start =
      std::string(command.boardCommand) + RequestFlags15693(params) + std::string(command.code);
  // Only Write Multiple Blocks gives more than one payload.
  if (index == kWriteMultipleBlocks15693) return WriteMultipleBlocksPayloads(start, params);
  PayloadBuilder payload(start);
  AppendFields(payload, command, params, index);
  auto built = payload.Finish();
  if (!built) return std::nullopt;
  return std::vector<std::string>{std::move(*built)};
}

int SetProtocol15693(int codingIndex) {
  State& state = ModuleState();
  state.coding = codingIndex;
  // Example: double sub-carrier off, high data rate on and coding index 1 give 2 + 1 = 3. The
  // register takes the parameters as they stand now; changing them later alters the request flags
  // but not this register until the protocol is set up again.
  const unsigned isoControl = 4U * (state.params.doubleSubCarrier != 0 ? 1U : 0U) +
                              2U * (state.params.highDataRate != 0 ? 1U : 0U) +
                              (codingIndex != 0 ? 1U : 0U);
  return WriteProtocolSetUp(isoControl, state.params.halfPower);
}

int Send15693Command(int index, std::string& reply) {
  if (!PassProtocolGate(ModuleState().coding)) return 1;
  const auto payloads = Build15693Payloads(index, ModuleState().params);
  if (!payloads) return 1;
  // Payloads go out in order and the first failed exchange stops the rest, after the earlier
  // writes have already been sent; the same `reply` string goes to each exchange.
  for (const std::string& payload : *payloads) {
    if (ExchangeCommand(payload, reply) != 0) return 1;
  }
  return 0;
}

const std::vector<std::string>& UidTable15693() { return ModuleState().uids; }

void SetUidTable15693(std::vector<std::string> uids) { ModuleState().uids = std::move(uids); }

// Also puts the coding back to -1 and empties the UID table.
void ResetIso15693State() { ModuleState() = State{}; }

}  // namespace corvex
