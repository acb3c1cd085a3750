/*
 * Decodes ISO 15693 traffic. ReadRequest accepts a framed payload whose board command is 14
 * (inventory) or 18 (pass-through) and parses it into a Request, which carries the request's
 * explanation together with the flags, shape and block range its reply needs. ExplainRequest hands
 * out that explanation; ExplainReply parses the same sent text again and reads the reply as an
 * inventory slot round when there is no shape, otherwise through ReadTagAnswer and the shape's
 * Answer kind. kRequests lists the pass-through commands it accepts, and IsoControlMeaning names
 * ISO control values 00 to 07.
 */
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "decode/decoders.h"
#include "decode/protocols/tag_answers.h"
#include "protocols/iso15693/replies.h"

namespace corvex::decode {
namespace {

constexpr unsigned kInventoryBoardCommand = 0x14;
constexpr unsigned kPassThroughBoardCommand = 0x18;

// ISO control register values for ISO 15693.
constexpr unsigned kLastIsoControl = 0x07;
constexpr unsigned kCoding256Bit = 0x01;
constexpr unsigned kHighDataRateBit = 0x02;
constexpr unsigned kDoubleSubCarrierBit = 0x04;

// Request flags.
constexpr unsigned kSubCarrierFlag = 0x01;
constexpr unsigned kDataRateFlag = 0x02;
constexpr unsigned kInventoryFlag = 0x04;
// 0x10 and 0x20 change meaning with the inventory flag: AFI and one slot in an inventory, select
// and addressed otherwise.
constexpr unsigned kSelectOrAfiFlag = 0x10;
constexpr unsigned kAddressOrOneSlotFlag = 0x20;
constexpr unsigned kOptionFlag = 0x40;
// 0x77: a request with bit 3 or bit 7 set is not decoded.
constexpr unsigned kKnownFlags = kSubCarrierFlag | kDataRateFlag | kInventoryFlag |
                                 kSelectOrAfiFlag | kAddressOrOneSlotFlag | kOptionFlag;

constexpr unsigned kInventoryCode = 0x01;
// Codes from A0 up carry a manufacturer code after the command, and only 07 is accepted.
constexpr unsigned kFirstCustomCode = 0xA0;
constexpr unsigned kCustomManufacturer = 0x07;

constexpr std::size_t kUidBytes = 8;
constexpr std::size_t kBlockBytes = 4;  // the blocks the module writes
constexpr unsigned kBitsPerByte = 8;
// 64 bits, the longest mask a one-slot inventory may send.
constexpr unsigned kUidBits = kUidBytes * kBitsPerByte;
// Sixteen slots: the slot number takes four bits of the UID above the mask.
constexpr unsigned kSlotBits = 4;
constexpr unsigned kSlots = 1U << kSlotBits;

// The parameters after the UID, in wire order.
enum Parameter : unsigned {
  // One bit each, so a shape combines them; ReadParameters reads them in this order.
  kFirstBlock = 1U << 0,
  kBlockCount = 1U << 1,
  kOneBlock = 1U << 2,
  kTwoBlocks = 1U << 3,
  kAfi = 1U << 4,
  kDsfid = 1U << 5,
};

// What the tags answer to a request when it goes well.
enum class Answer { kDone, kBlocks, kSystemInformation, kSecurityStatus, kNone };

// answer defaults to kDone, a reply with no data of its own.
struct RequestShape {
  unsigned code;
  std::string_view name;
  unsigned parameters;
  Answer answer = Answer::kDone;
};

// Searched linearly by code; a pass-through code not listed here is not decoded.
constexpr auto kRequests = std::to_array<RequestShape>({
    {0x02, "Stay Quiet", 0, Answer::kNone},
    {0x20, "Read Single Block", kFirstBlock, Answer::kBlocks},
    {0x21, "Write Single Block", kFirstBlock | kOneBlock},
    {0x22, "Lock Block", kFirstBlock},
    {0x23, "Read Multiple Blocks", kFirstBlock | kBlockCount, Answer::kBlocks},
    {0x25, "Select", 0},
    {0x26, "Reset to Ready", 0},
    {0x27, "Write AFI", kAfi},
    {0x28, "Lock AFI", 0},
    {0x29, "Write DSFID", kDsfid},
    {0x2A, "Lock DSFID", 0},
    {0x2B, "Get System Information", 0, Answer::kSystemInformation},
    {0x2C, "Get Multiple Block Security Status", kFirstBlock | kBlockCount,
     Answer::kSecurityStatus},
    {0xA2, "Write Two Blocks", kFirstBlock | kTwoBlocks},
    {0xA3, "Lock Two Blocks", kFirstBlock},
});

// What a reply needs to know of its request; no shape: an inventory.
struct Request {
  Explanation explanation;
  const RequestShape* shape = nullptr;
  unsigned flags = 0;
  unsigned firstBlock = 0;
  // Defaults to 1 so Read Single Block answers split into one block; firstBlock numbers the blocks
  // shown.
  unsigned blockCount = 1;
};

std::string Title(std::string_view name) {
  return std::string(ProtocolTitle(TraceProtocol::k15693)) + " " + std::string(name);
}

// Each set flag is named in bit order, for example 0x26 gives "26 (high data rate, inventory, one
// slot)".
std::string FlagsText(unsigned flags) {
  const bool inventory = (flags & kInventoryFlag) != 0;
  const std::array<std::pair<unsigned, std::string_view>, 6> names = {{
      {kSubCarrierFlag, "two sub-carriers"},
      {kDataRateFlag, "high data rate"},
      {kInventoryFlag, "inventory"},
      {kSelectOrAfiFlag, inventory ? "AFI" : "select"},
      {kAddressOrOneSlotFlag, inventory ? "one slot" : "addressed"},
      {kOptionFlag, "option"},
  }};
  std::string named;
  for (const auto& [flag, name] : names) {
    if ((flags & flag) == 0) continue;
    if (!named.empty()) named += ", ";
    named += name;
  }
  return HexByte(flags) + " (" + (named.empty() ? "no flags" : named) + ")";
}

// The wire sends the count minus one: 00 gives "00 (1 block)".
std::string BlockCountText(unsigned minusOne) {
  const unsigned count = minusOne + 1;
  return HexByte(minusOne) + " (" + std::to_string(count) + (count == 1 ? " block)" : " blocks)");
}

// Blocks as the page shows them, each most significant byte first, then as sent.
std::string BlocksText(std::string_view asSent, int blockCount) {
  std::string shown = ReverseBlockBytes(asSent, blockCount);
  const std::size_t blockDigits = shown.size() / static_cast<std::size_t>(blockCount);
  for (std::size_t at = blockDigits; at < shown.size(); at += blockDigits + 1)
    shown.insert(at, " ");
  return shown + " (as sent " + std::string(asSent) + ")";
}

// The flags must hold the inventory bit and no unknown bit, and byte 2 must be the Inventory code.
// An AFI byte follows only when the AFI flag is set; then the mask length, and the payload must
// end exactly after the mask.
std::optional<Request> ReadInventory(const PayloadText& payload) {
  const auto flags = payload.Byte(1);
  if (!flags || (*flags & ~kKnownFlags) != 0 || (*flags & kInventoryFlag) == 0 ||
      payload.Byte(2) != kInventoryCode) {
    return std::nullopt;
  }
  // No shape is set, which tells ExplainReply to read a slot round.
  Request request{Named(Title("Inventory"))};
  request.flags = *flags;
  Explanation& explanation = request.explanation;
  explanation.Add("board command", "14 inventory").Add("flags", FlagsText(*flags));
  explanation.Add("command", HexByte(kInventoryCode));
  std::size_t next = 3;
  if ((*flags & kSelectOrAfiFlag) != 0) {
    const auto afi = payload.Byte(next++);
    if (!afi) return std::nullopt;
    explanation.Add("AFI", HexByte(*afi));
  }
  const auto maskLength = payload.Byte(next++);
  const bool oneSlot = (*flags & kAddressOrOneSlotFlag) != 0;
  // With 16 slots the slot number takes four UID bits above the mask, so the mask can be at most
  // 60 bits; in one slot it can be all 64.
  const unsigned longest = oneSlot ? kUidBits : kUidBits - kSlotBits;
  if (!maskLength || *maskLength > longest) return std::nullopt;
  // Rounds up: a 12-bit mask takes 2 bytes, a zero mask none, so "14" "26" "01" "00" is a whole
  // one-slot inventory.
  const std::size_t maskBytes = (*maskLength + kBitsPerByte - 1) / kBitsPerByte;
  if (payload.ByteCount() != next + maskBytes || payload.HasOddDigit()) return std::nullopt;
  explanation.Add(
      "mask length",
      HexByte(*maskLength) +
          (*maskLength == 0 ? " (no mask)" : " (" + std::to_string(*maskLength) + " bits)"));
  if (maskBytes > 0) explanation.Add("mask", BothByteOrders(payload.Bytes(next), "sent"));
  explanation.Add("slots", oneSlot ? "1" : std::to_string(kSlots));
  return request;
}

// The parameters of `shape` from byte `next` on; false when the payload does not end with them.
bool ReadParameters(const PayloadText& payload, std::size_t next, const RequestShape& shape,
                    Request& request) {
  Explanation& explanation = request.explanation;
  // Advances next even when the byte is missing; the field is added only when it is present.
  const auto take = [&](std::string_view name) -> std::optional<unsigned> {
    const auto value = payload.Byte(next++);
    if (value) explanation.Add(std::string(name), HexByte(*value));
    return value;
  };
  if ((shape.parameters & kFirstBlock) != 0) {
    const auto first = take("first block");
    if (!first) return false;
    request.firstBlock = *first;
  }
  if ((shape.parameters & kBlockCount) != 0) {
    const auto minusOne = payload.Byte(next++);
    if (!minusOne) return false;
    request.blockCount = *minusOne + 1;
    explanation.Add("number of blocks", BlockCountText(*minusOne));
  }
  // Block data takes all the remaining bytes and must be exactly 4 bytes per block, so next jumps
  // to the end.
  if ((shape.parameters & (kOneBlock | kTwoBlocks)) != 0) {
    const int blocks = (shape.parameters & kTwoBlocks) != 0 ? 2 : 1;
    const std::string_view data = payload.Bytes(next);
    if (data.size() != 2 * kBlockBytes * static_cast<std::size_t>(blocks) ||
        payload.HasOddDigit()) {
      return false;
    }
    explanation.Add("data", BlocksText(data, blocks));
    next = payload.ByteCount();
  }
  if ((shape.parameters & kAfi) != 0 && !take("AFI")) return false;
  if ((shape.parameters & kDsfid) != 0 && !take("DSFID")) return false;
  // Rejects any byte left after the parameters.
  return payload.ByteCount() == next && !payload.HasOddDigit();
}

// The inventory flag must be clear here, since inventories go through board command 14.
std::optional<Request> ReadPassThrough(const PayloadText& payload) {
  const auto flags = payload.Byte(1);
  const auto code = payload.Byte(2);
  if (!flags || !code || (*flags & ~kKnownFlags) != 0 || (*flags & kInventoryFlag) != 0) {
    return std::nullopt;
  }
  const auto* shape = std::ranges::find(kRequests, *code, &RequestShape::code);
  if (shape == kRequests.end()) return std::nullopt;
  Request request{Named(Title(shape->name)), shape, *flags};
  Explanation& explanation = request.explanation;
  explanation.Add("board command", "18 request pass-through").Add("flags", FlagsText(*flags));
  explanation.Add("command", HexByte(*code));
  std::size_t next = 3;
  if (*code >= kFirstCustomCode) {
    if (payload.Byte(next++) != kCustomManufacturer) return std::nullopt;
    explanation.Add("manufacturer code", HexByte(kCustomManufacturer));
  }
  // The addressed flag puts an 8-byte UID before the parameters.
  if ((*flags & kAddressOrOneSlotFlag) != 0) {
    const std::string_view uid = payload.Bytes(next, kUidBytes);
    if (uid.size() != 2 * kUidBytes || !IsHexBytes(uid)) return std::nullopt;
    explanation.Add("UID", BothByteOrders(uid, "sent"));
    next += kUidBytes;
  }
  if (!ReadParameters(payload, next, *shape, request)) return std::nullopt;
  return request;
}

// An absent code compares unequal to both board commands, so it gives nullopt.
std::optional<Request> ReadRequest(const SentText& sent) {
  if (!sent.framed) return std::nullopt;
  const PayloadText payload = sent.Payload();
  const auto boardCommand = payload.Code();
  if (boardCommand == kInventoryBoardCommand) return ReadInventory(payload);
  if (boardCommand == kPassThroughBoardCommand) return ReadPassThrough(payload);
  return std::nullopt;
}

// Each of the three bits picks one of two words, for example 0x02 gives "1 out of 4, high data
// rate, one sub-carrier".
std::optional<std::string> IsoControlMeaning(unsigned isoControl) {
  if (isoControl > kLastIsoControl) return std::nullopt;
  return std::string(ProtocolTitle(TraceProtocol::k15693)) +
         ((isoControl & kCoding256Bit) != 0 ? ", 1 out of 256" : ", 1 out of 4") +
         ((isoControl & kHighDataRateBit) != 0 ? ", high data rate" : ", low data rate") +
         ((isoControl & kDoubleSubCarrierBit) != 0 ? ", two sub-carriers" : ", one sub-carrier");
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  auto request = ReadRequest(sent);
  if (!request) return std::nullopt;
  return std::move(request->explanation);
}

// Each slot gets its label, and each tag found is shown by its UID in both byte orders.
Explanation ExplainInventoryReply(std::string_view reply) {
  return ExplainSlotRound(
      reply, [](std::size_t slot) { return InventorySlotLabel15693(static_cast<int>(slot)); },
      [](const AnswerGroup& tag) { return "UID " + BothByteOrders(tag.digits, "received"); });
}

constexpr unsigned kLockedBit = 0x01;

std::string SecurityText(unsigned status) {
  return (status & kLockedBit) != 0 ? "locked" : "not locked";
}

// Block data, each block after its security status when the option flag asked for it.
void AddBlocks(Explanation& explanation, const Request& request, std::string_view data) {
  const bool withStatus = (request.flags & kOptionFlag) != 0;
  const PayloadText answer(data);
  const std::size_t count = request.blockCount;
  if (answer.HasOddDigit() || answer.ByteCount() == 0 || answer.ByteCount() % count != 0 ||
      (withStatus && answer.ByteCount() == count)) {
    explanation.Add("data", std::string(data)).Note("the data do not split into the blocks asked");
    return;
  }
  const std::size_t blockBytes = answer.ByteCount() / count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = i * blockBytes;
    const std::size_t skip = withStatus ? 1 : 0;
    std::string value = ReverseBlockBytes(answer.Bytes(at + skip, blockBytes - skip), 1);
    if (withStatus) value += ", " + SecurityText(answer.Byte(at).value_or(0));
    explanation.Add("block " + HexByte(request.firstBlock + static_cast<unsigned>(i)),
                    std::move(value));
  }
}

// One status byte per block asked; any other length is shown raw with a note.
void AddSecurityStatus(Explanation& explanation, const Request& request, std::string_view data) {
  const PayloadText answer(data);
  if (answer.ByteCount() != request.blockCount || answer.HasOddDigit()) {
    explanation.Add("data", std::string(data)).Note("the data do not match the blocks asked");
    return;
  }
  for (std::size_t i = 0; i < answer.ByteCount(); ++i) {
    const unsigned status = answer.Byte(i).value_or(0);
    explanation.Add("block " + HexByte(request.firstBlock + static_cast<unsigned>(i)),
                    HexByte(status) + " (" + SecurityText(status) + ")");
  }
}

// 0F means DSFID, AFI, memory size and IC reference are all present.
constexpr unsigned kAllInformation = 0x0F;
// Info flags (1), UID (8), DSFID (1), AFI (1) and memory size (2) come before it.
constexpr std::size_t kIcReferenceByte = 13;

void AddSystemInformation(Explanation& explanation, std::string_view reply, std::string_view data) {
  const PayloadText answer(data);
  const auto infoFlags = answer.Byte(0);
  const auto info = DecodeSystemInfo15693(reply);
  const auto icReference = answer.Byte(kIcReferenceByte);
  // Any other flag set, or a reply DecodeSystemInfo15693 cannot read, is shown as raw data.
  if (infoFlags != kAllInformation || !info || !icReference) {
    explanation.Add("data", std::string(data));
    return;
  }
  // Both memory size fields are sent minus one: "1B" gives 28.
  const auto count = [](std::string_view minusOne, std::string_view unit) {
    const unsigned value = PayloadText(minusOne).Byte(0).value_or(0) + 1;
    return std::string(minusOne) + " (" + std::to_string(value) + " " + std::string(unit) + ")";
  };
  explanation.Add("information flags", "0F (DSFID, AFI, memory size, IC reference)")
      .Add("UID", BothByteOrders(ReversedBytes(info->uid), "received"))
      .Add("DSFID", info->dsfid)
      .Add("AFI", info->afi)
      .Add("number of blocks", count(info->numberOfBlocks, "blocks"))
      .Add("block size", count(info->blockSize, "bytes"))
      .Add("IC reference", HexByte(*icReference));
}

// Requests that cannot be parsed give an unknown reply. Replies with no data (no answer or an
// error) go back as ReadTagAnswer made them; otherwise the shape's Answer kind picks how to split
// the data.
Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const auto request = ReadRequest(sent);
  if (!request) return UnknownExplanation(reply);
  if (request->shape == nullptr) return ExplainInventoryReply(reply);
  TagAnswer answer = ReadTagAnswer(reply);
  Explanation& explanation = answer.explanation;
  const Answer expected = request->shape->answer;
  // Stay Quiet expects no answer, so silence gets a note saying so.
  if (expected == Answer::kNone && explanation.name == "no answer") {
    explanation.Note(std::string(request->shape->name) + " is never answered");
  }
  if (!answer.data) return std::move(explanation);
  switch (expected) {
    case Answer::kBlocks:
      explanation.name = "block data";
      AddBlocks(explanation, *request, *answer.data);
      break;
    case Answer::kSystemInformation:
      explanation.name = "system information";
      AddSystemInformation(explanation, reply, *answer.data);
      break;
    case Answer::kSecurityStatus:
      explanation.name = "security status";
      AddSecurityStatus(explanation, *request, *answer.data);
      break;
    case Answer::kDone:
    case Answer::kNone:
      if (!answer.data->empty()) explanation.Add("data", *answer.data);
      break;
  }
  return std::move(explanation);
}

}  // namespace

const CommandDecoder& Iso15693Decoder() {
  static const CommandDecoder decoder{TraceProtocol::k15693, IsoControlMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
