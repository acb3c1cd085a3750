/*
 * Simulates ISO 15693 tags in state.field.iso15693. AnswerCommand runs an inventory: each tag that
 * takes part goes into one of 1 or 16 slots by the UID bits just above the mask, and each slot
 * reports a single UID or "z" for a collision, with the combined RSSI. Transceive parses any other
 * request, looks its code up in kCommands and runs it on every tag the request reaches, collecting
 * their answers. A Select first sends other selected tags back to ready. Answers count only when
 * the request's sub-carrier and data-rate flags match the chip's ISO control register.
 */
#include "responders/iso15693/responder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "board_error.h"
#include "hex_text.h"
#include "responders/status_answer.h"

namespace corvex::board {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Tag = Iso15693Tag;

// Request flags.
constexpr std::uint8_t kSubCarrierFlag = 0x01;
constexpr std::uint8_t kDataRateFlag = 0x02;
constexpr std::uint8_t kInventoryFlag = 0x04;
constexpr std::uint8_t kSelectFlag = 0x10;   // in an inventory: AFI present
constexpr std::uint8_t kAddressFlag = 0x20;  // in an inventory: one slot
constexpr std::uint8_t kOptionFlag = 0x40;

// The ISO control register's values for ISO 15693, and the bits the chip decodes answers by.
constexpr std::uint8_t kFirstIsoControl = 0x00;
constexpr std::uint8_t kLastIsoControl = 0x07;
// Bits of the ISO control register that AnswersHeard compares with the request's flags.
constexpr std::uint8_t kHighDataRateBit = 0x02;
constexpr std::uint8_t kDoubleSubCarrierBit = 0x04;

constexpr std::uint8_t kInventoryCode = 0x01;
constexpr std::uint8_t kSelectCode = 0x25;
constexpr std::uint8_t kFirstCustomCode = 0xA0;
constexpr std::uint8_t kLastCustomCode = 0xDF;
// Custom codes are supported only for this manufacturer; FindCommand refuses any other.
constexpr std::uint8_t kCustomManufacturer = 0x07;  // the custom commands this board knows

constexpr std::size_t kUidBytes = 8;
constexpr unsigned kUidBits = 64;
constexpr unsigned kSlotBits = 4;
// 16 slots, numbered by 4 UID bits.
constexpr std::size_t kSlots = 1U << kSlotBits;

// The three parts of an RSSI byte as Stronger merges them: the top two bits are or'd, the other
// two fields take the larger value.
constexpr std::uint8_t kStableRssi = 0xC0;
constexpr std::uint8_t kAuxRssi = 0x38;
constexpr std::uint8_t kActiveRssi = 0x07;

// Get System Info: DSFID, AFI, memory size and IC reference follow.
constexpr std::uint8_t kAllInfo = 0x0F;
constexpr std::uint8_t kIcReference = 0x01;

// A block's security status byte when it is locked.
constexpr std::uint8_t kBlockLocked = 0x01;

// Least significant byte first, as the tag sends it: UID E007000012345678 gives 78 56 34 12 00 00
// 07 E0.
Bytes UidBytes(std::uint64_t uid) {
  Bytes bytes;
  for (std::size_t i = 0; i < kUidBytes; ++i)
    bytes.push_back(static_cast<std::uint8_t>(uid >> 8 * i));
  return bytes;
}

// `bytes` least significant first.
std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << 8 * i;
  return value;
}

// The chip decodes only answers sent the way its ISO control register expects.
bool AnswersHeard(std::uint8_t flags, const ChipRegisters& registers) {
  const std::uint8_t control = registers.Read(ChipRegisters::kIsoControl);
  return ((flags & kSubCarrierFlag) != 0) == ((control & kDoubleSubCarrierBit) != 0) &&
         ((flags & kDataRateFlag) != 0) == ((control & kHighDataRateBit) != 0);
}

// --- Inventory -----------------------------------------------------------------------------

struct Inventory {
  std::uint8_t flags = 0;
  std::optional<std::uint8_t> afi;
  unsigned maskLength = 0;
  std::uint64_t mask = 0;

  [[nodiscard]] bool OneSlot() const { return (flags & kAddressFlag) != 0; }
};

// Parameters: flags (inventory bit set), code 01, an AFI when the select flag is set, the mask
// length in bits, then the mask bytes. Any other shape is refused.
std::optional<Inventory> ParseInventory(std::span<const std::uint8_t> params) {
  if (params.size() < 2 || (params[0] & kInventoryFlag) == 0 || params[1] != kInventoryCode) {
    return std::nullopt;
  }
  Inventory inventory;
  inventory.flags = params[0];
  auto rest = params.subspan(2);
  if ((inventory.flags & kSelectFlag) != 0) {
    if (rest.empty()) return std::nullopt;
    inventory.afi = rest[0];
    rest = rest.subspan(1);
  }
  if (rest.empty()) return std::nullopt;
  inventory.maskLength = rest[0];
  rest = rest.subspan(1);
  // With 16 slots the slot number takes four bits above the mask.
  const unsigned longest = inventory.OneSlot() ? kUidBits : kUidBits - kSlotBits;
  // The mask must come in exactly as many bytes as its bits need: length 12 takes 2 bytes, length
  // 0 takes none. With 16 slots the longest mask is 60 bits.
  if (inventory.maskLength > longest || rest.size() != (inventory.maskLength + 7) / 8) {
    return std::nullopt;
  }
  // The mask is compared with the UID's low bits, so it arrives least significant byte first like
  // the UID.
  inventory.mask = LittleEndian(rest);
  return inventory;
}

// Each AFI nibble (family, sub-family) of 0 in the request stands for any.
bool AfiMatches(std::uint8_t wanted, std::uint8_t afi) {
  const auto nibbleMatches = [&](std::uint8_t nibble) {
    return (wanted & nibble) == 0 || (wanted & nibble) == (afi & nibble);
  };
  return nibbleMatches(0xF0) && nibbleMatches(0x0F);
}

// 64 is handled apart because shifting a 64-bit one by 64 is undefined.
std::uint64_t LowBits(unsigned count) {
  return count >= kUidBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// A quiet tag never takes part; otherwise the AFI must match when one was sent, and the UID's low
// maskLength bits must equal the mask's.
bool TakesPart(const Tag& tag, const Inventory& inventory) {
  const std::uint64_t maskBits = LowBits(inventory.maskLength);
  return tag.state != Tag::State::kQuiet &&
         (!inventory.afi || AfiMatches(*inventory.afi, tag.afi.value)) &&
         (tag.uid & maskBits) == (inventory.mask & maskBits);
}

// Example: mask length 8 and UID ...05A3 give (uid >> 8) & 15 = slot 5.
std::size_t SlotOf(const Tag& tag, const Inventory& inventory) {
  if (inventory.OneSlot()) return 0;
  return static_cast<std::size_t>(tag.uid >> inventory.maskLength) & (kSlots - 1);
}

// Two answers on top of each other read as the stronger of them, part by part.
std::uint8_t Stronger(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>(((a | b) & kStableRssi) | std::max(a & kAuxRssi, b & kAuxRssi) |
                                   std::max(a & kActiveRssi, b & kActiveRssi));
}

// An empty slot is "[]"; one tag gives "[UID,RSSI]"; several give "[z,RSSI]" with their merged
// RSSI.
std::string SlotGroup(const std::vector<const Tag*>& tags) {
  if (tags.empty()) return "[]";
  std::uint8_t rssi = 0;
  for (const Tag* tag : tags) rssi = Stronger(rssi, tag->rssi);
  const std::string heard = tags.size() == 1 ? HexText(UidBytes(tags.front()->uid)) : "z";
  return "[" + heard + "," + HexText({&rssi, 1}) + "]";
}

// --- Other requests ------------------------------------------------------------------------

struct Request {
  std::uint8_t flags = 0;
  std::uint8_t code = 0;
  std::optional<std::uint8_t> manufacturer;  // custom commands only
  std::optional<std::uint64_t> uid;          // addressed requests only
  std::span<const std::uint8_t> params;

  [[nodiscard]] bool Option() const { return (flags & kOptionFlag) != 0; }
};

bool IsCustom(std::uint8_t code) { return code >= kFirstCustomCode && code <= kLastCustomCode; }

// nullopt when the request ends before its manufacturer code or UID: no tag can tell whether
// it is meant.
std::optional<Request> ParseRequest(std::span<const std::uint8_t> bytes) {
  Request request;
  request.flags = bytes[0];
  request.code = bytes[1];
  auto rest = bytes.subspan(2);
  if (IsCustom(request.code)) {
    if (rest.empty()) return std::nullopt;
    request.manufacturer = rest[0];
    rest = rest.subspan(1);
  }
  if ((request.flags & kAddressFlag) != 0) {
    if (rest.size() < kUidBytes) return std::nullopt;
    request.uid = LittleEndian(rest.first(kUidBytes));
    rest = rest.subspan(kUidBytes);
  }
  request.params = rest;
  return request;
}

// An addressed request reaches only the tag it names, even a quiet one; an unaddressed one reaches
// every tag that is not quiet. The manufacturer and the select flag narrow both.
bool Reaches(const Request& request, const Tag& tag) {
  if (request.manufacturer && *request.manufacturer != tag.Manufacturer()) return false;
  if ((request.flags & kSelectFlag) != 0 && tag.state != Tag::State::kSelected) return false;
  if (request.uid) return *request.uid == tag.uid;
  return tag.state != Tag::State::kQuiet;
}

// first is at most 255 and count at most 256, so the unsigned sum cannot wrap.
bool BlocksExist(const Tag& tag, unsigned first, unsigned count) {
  return first + count <= tag.blocks.size();
}

// With the option flag each block is preceded by its security status byte.
TagAnswer ReadBlocks(const Tag& tag, unsigned first, unsigned count, bool withSecurity) {
  if (!BlocksExist(tag, first, count)) return Failed(TagError::kBlockUnavailable);
  Bytes data;
  for (unsigned block = first; block < first + count; ++block) {
    if (withSecurity) data.push_back(tag.locked[block] ? kBlockLocked : 0);
    data.insert(data.end(), tag.blocks[block].begin(), tag.blocks[block].end());
  }
  return Done(std::move(data));
}

TagAnswer SecurityStatus(const Tag& tag, unsigned first, unsigned count) {
  if (!BlocksExist(tag, first, count)) return Failed(TagError::kBlockUnavailable);
  Bytes data;
  for (unsigned block = first; block < first + count; ++block) {
    data.push_back(tag.locked[block] ? kBlockLocked : 0);
  }
  return Done(std::move(data));
}

// Callers run BlocksExist first, so the range lies inside locked.
bool AnyLocked(const Tag& tag, unsigned first, unsigned count) {
  return std::any_of(tag.locked.begin() + first, tag.locked.begin() + first + count,
                     [](bool locked) { return locked; });
}

// `data`: the blocks one after the other, each least significant byte first.
TagAnswer WriteBlocks(Tag& tag, unsigned first, unsigned count,
                      std::span<const std::uint8_t> data) {
  if (!BlocksExist(tag, first, count)) return Failed(TagError::kBlockUnavailable);
  if (AnyLocked(tag, first, count)) return Failed(TagError::kLocked);
  for (unsigned i = 0; i < count; ++i) {
    const auto bytes = data.subspan(i * tag.blockSize, tag.blockSize);
    tag.blocks[first + i].assign(bytes.begin(), bytes.end());
  }
  return Done();
}

TagAnswer LockBlocks(Tag& tag, unsigned first, unsigned count) {
  if (!BlocksExist(tag, first, count)) return Failed(TagError::kBlockUnavailable);
  // Locking fails as a whole when any block of the range is already locked.
  if (AnyLocked(tag, first, count)) return Failed(TagError::kAlreadyLocked);
  std::fill(tag.locked.begin() + first, tag.locked.begin() + first + count, true);
  return Done();
}

TagAnswer WriteSetting(Tag::LockableByte& setting, std::uint8_t value) {
  if (setting.locked) return Failed(TagError::kLocked);
  setting.value = value;
  return Done();
}

TagAnswer LockSetting(Tag::LockableByte& setting) {
  if (setting.locked) return Failed(TagError::kAlreadyLocked);
  setting.locked = true;
  return Done();
}

// Info flags, UID, DSFID, AFI, then block count and block size each minus one, then the IC
// reference. Example: 28 blocks of 4 bytes give 1B 03.
TagAnswer SystemInfo(const Tag& tag) {
  Bytes data = {kAllInfo};
  const Bytes uid = UidBytes(tag.uid);
  data.insert(data.end(), uid.begin(), uid.end());
  data.push_back(tag.dsfid.value);
  data.push_back(tag.afi.value);
  data.push_back(static_cast<std::uint8_t>(tag.blocks.size() - 1));
  data.push_back(static_cast<std::uint8_t>(tag.blockSize - 1));
  data.push_back(kIcReference);
  return Done(std::move(data));
}

// One row per supported command: Perform checks the parameter length against paramBytes plus
// dataBlocks whole blocks.
struct Command {
  std::uint8_t code;
  std::size_t paramBytes;  // block number and count, AFI or DSFID
  std::size_t dataBlocks;  // blocks of data after them
  bool needsAddress;       // the commands that only ever reach the tag they name
  // Returns nullopt when the tag does not answer at all.
  TagAnswer (*perform)(Tag& tag, const Request& request);
};

// Parameters are checked against each command's shape before `perform` runs.
constexpr auto kCommands = std::to_array<Command>({
    {0x02, 0, 0, true,  // Stay Quiet: never answered
     [](Tag& tag, const Request&) -> TagAnswer {
       // Stay Quiet changes state without answering, so the tag adds nothing to the answers.
       tag.state = Tag::State::kQuiet;
       return std::nullopt;
     }},
    {0x20, 1, 0, false,  // Read Single Block
     [](Tag& tag, const Request& r) { return ReadBlocks(tag, r.params[0], 1, r.Option()); }},
    {0x21, 1, 1, false,  // Write Single Block
     [](Tag& tag, const Request& r) {
       // params[0] is the block number; the rest is its data.
       return WriteBlocks(tag, r.params[0], 1, r.params.subspan(1));
     }},
    {0x22, 1, 0, false,  // Lock Block
     [](Tag& tag, const Request& r) { return LockBlocks(tag, r.params[0], 1); }},
    {0x23, 2, 0, false,  // Read Multiple Blocks: first block, number of blocks minus one
     [](Tag& tag, const Request& r) {
       // The count byte is one less than the number of blocks: 0 reads one block.
       return ReadBlocks(tag, r.params[0], r.params[1] + 1U, r.Option());
     }},
    {kSelectCode, 0, 0, true,  // Select
     [](Tag& tag, const Request&) {
       // Transceive has already sent any other selected tag back to ready.
       tag.state = Tag::State::kSelected;
       return Done();
     }},
    {0x26, 0, 0, false,  // Reset to Ready
     [](Tag& tag, const Request&) {
       // Reset to Ready also takes a tag out of quiet when it reaches it.
       tag.state = Tag::State::kReady;
       return Done();
     }},
    {0x27, 1, 0, false,  // Write AFI
     [](Tag& tag, const Request& r) { return WriteSetting(tag.afi, r.params[0]); }},
    {0x28, 0, 0, false,  // Lock AFI
     [](Tag& tag, const Request&) { return LockSetting(tag.afi); }},
    {0x29, 1, 0, false,  // Write DSFID
     [](Tag& tag, const Request& r) { return WriteSetting(tag.dsfid, r.params[0]); }},
    {0x2A, 0, 0, false,  // Lock DSFID
     [](Tag& tag, const Request&) { return LockSetting(tag.dsfid); }},
    {0x2B, 0, 0, false,  // Get System Info
     [](Tag& tag, const Request&) { return SystemInfo(tag); }},
    {0x2C, 2, 0, false,  // Get Multiple Block Security Status
     [](Tag& tag, const Request& r) { return SecurityStatus(tag, r.params[0], r.params[1] + 1U); }},
    {0xA2, 1, 2, false,  // Write Two Blocks (manufacturer 07)
     [](Tag& tag, const Request& r) {
       // Data for two blocks follows the first block's number: with 4-byte blocks the parameters
       // are 9 bytes.
       return WriteBlocks(tag, r.params[0], 2, r.params.subspan(1));
     }},
    {0xA3, 1, 0, false,  // Lock Two Blocks (manufacturer 07)
     [](Tag& tag, const Request& r) { return LockBlocks(tag, r.params[0], 2); }},
});

// nullptr for a command the tags do not support.
const Command* FindCommand(const Request& request) {
  // A custom request for another manufacturer finds no command.
  if (request.manufacturer && *request.manufacturer != kCustomManufacturer) return nullptr;
  const auto* found = std::ranges::find(kCommands, request.code, &Command::code);
  return found == std::end(kCommands) ? nullptr : found;
}

// A reached tag answers an unsupported command with an error rather than staying silent. Example:
// Write Single Block on 4-byte blocks needs exactly 5 parameter bytes.
TagAnswer Perform(const Command* command, Tag& tag, const Request& request) {
  if (command == nullptr) return Failed(TagError::kNotSupported);
  if (request.params.size() != command->paramBytes + command->dataBlocks * tag.blockSize) {
    return Failed(TagError::kFormat);
  }
  return command->perform(tag, request);
}

// A selected tag that hears another tag selected goes back to ready, silently.
void ReturnOthersToReady(std::vector<Tag>& tags, std::uint64_t selected) {
  for (Tag& tag : tags) {
    if (tag.uid != selected && tag.state == Tag::State::kSelected) tag.state = Tag::State::kReady;
  }
}

}  // namespace

// Inventory is the only code this responder registers, so AnswerCommand ignores its code
// parameter.
Iso15693Responder::Iso15693Responder()
    : ProtocolResponder(kFirstIsoControl, kLastIsoControl, {kInventory}) {}

Reply Iso15693Responder::AnswerCommand(std::uint8_t /*code*/, std::span<const std::uint8_t> params,
                                       BoardState& state) {
  const auto inventory = ParseInventory(params);
  if (!inventory) return ErrorReport(BoardError::kBadParameters);
  // The slots exist even when nothing is heard, so the reply still lists 1 or 16 empty groups.
  std::vector<std::vector<const Tag*>> slots(inventory->OneSlot() ? 1 : kSlots);
  if (Hears(state.registers) && AnswersHeard(inventory->flags, state.registers)) {
    for (const Tag& tag : state.field.iso15693) {
      if (TakesPart(tag, *inventory)) slots[SlotOf(tag, *inventory)].push_back(&tag);
    }
  }
  std::string reply;
  // Groups appear in slot order, slot 0 first.
  for (const auto& slot : slots) reply += SlotGroup(slot);
  return reply;
}

Reply Iso15693Responder::Transceive(std::span<const std::uint8_t> request, BoardState& state) {
  // Inventories go out through "14", which runs the slots.
  if (request.size() < 2 || (request[0] & kInventoryFlag) != 0) {
    return ErrorReport(BoardError::kBadParameters);
  }
  const auto parsed = ParseRequest(request);
  // A request cut short before its manufacturer or UID reaches no tag.
  if (!parsed) return "[]";
  const Command* command = FindCommand(*parsed);
  // Stay Quiet and Select without a UID change no tag and go unanswered.
  if (command != nullptr && command->needsAddress && !parsed->uid) return "[]";
  std::vector<Tag>& tags = state.field.iso15693;
  // Runs before the loop so the newly selected tag is not sent back, and runs even when no tag has
  // that UID.
  if (parsed->code == kSelectCode && parsed->uid) ReturnOthersToReady(tags, *parsed->uid);
  std::vector<std::string> answers;
  for (Tag& tag : tags) {
    if (!Reaches(*parsed, tag)) continue;
    if (const TagAnswer answer = Perform(command, tag, *parsed))
      answers.push_back(HexText(*answer));
  }
  // Checked after the loop: tags change state and memory even when the chip cannot hear their
  // answers.
  if (!AnswersHeard(parsed->flags, state.registers)) return "[]";
  return HeardAnswer(answers);
}

}  // namespace corvex::board
