/*
 * Decodes the board's NFC-mode traffic. ExplainRequest dispatches a framed payload on its board
 * command (register write, SDD, Select, Polling, NFC frame) and also names the unframed "00F" that
 * leaves serial mode. ExplainReply strips line ends and reads SDD, Select and Polling answers
 * directly when a bracket opens and closes; otherwise it cuts the reply into Segments, lets
 * ReceiverOutput explain link status, received packets and pieces of split items, and falls back
 * to Acknowledgement for "[00]", "[]" and ATR_RES. Both sides read the sent frame's CMD1 again
 * through FrameCmd1 to choose names and notes, and NfcModeMeaning also serves as the decoder's ISO
 * control meaning.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/decoders.h"
#include "link/hex_field.h"
#include "protocols/felica/replies.h"
#include "protocols/iso14443a/replies.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "registers/registers.h"
#include "text/escaped_text.h"
#include "text/format_text.h"

namespace corvex::decode {
namespace {

// The board's own commands that the NFC module sends.
constexpr unsigned kRegisterWrite = 0x10;
constexpr unsigned kPolling = 0x44;
constexpr unsigned kSdd = 0xA0;
constexpr unsigned kSelect = 0xA2;
constexpr unsigned kFrame = 0xD4;
// The only target selector SDD accepts.
constexpr unsigned kEveryTarget = 0x01;

// NFCIP-1: CMD0 of requests and of responses, then CMD1.
constexpr unsigned kRequestCmd0 = 0xD4;
constexpr unsigned kResponseCmd0 = 0xD5;
constexpr unsigned kAtrReq = 0x00;
constexpr unsigned kAtrRes = 0x01;
constexpr unsigned kWupReq = 0x02;
constexpr unsigned kPslReq = 0x04;
constexpr unsigned kDslReq = 0x08;
constexpr unsigned kRlsReq = 0x0A;
constexpr unsigned kTargetSetUp = 0x0C;
constexpr unsigned kDepReq = 0x16;
// The board's own initiator set-ups, sent with the NFCIP-1 request CMD0 but not NFCIP-1 requests.
constexpr unsigned kPassiveInitiator = 0xF0;
constexpr unsigned kActiveInitiator = 0xF1;

constexpr std::size_t kNfcid3Bytes = 10;
// Bytes before a frame's parameters: "D4", LEN, CMD0, CMD1.
constexpr std::size_t kFrameHeadBytes = 4;
// A data exchange's packet number and length field.
constexpr std::size_t kPacketHeadBytes = 3;
constexpr std::size_t kPacketNumberDigits = 2;
constexpr std::size_t kLengthFieldDigits = 4;

// Register 00 := 21 before the NFC mode, and what leaving NFC writes back.
constexpr unsigned kIsoControlAddress = 0x01;
constexpr unsigned kNfcChipStatus = 0x21;
constexpr unsigned kFeliCaChipStatus = 0x01;

// Sent unframed; the only unframed text ExplainRequest names.
constexpr std::string_view kLeaveText = "00F";
// Between the brackets of the board's "[00]": the request was done.
constexpr std::string_view kDoneDigits = "00";

// ATR_RES: NFCID3, DID, BS, BR, TO and PP after its two command bytes, then general bytes.
constexpr std::size_t kAtrResBytes = 2 + kNfcid3Bytes + 5;
// Response waiting time at WT 0: 256 x 16 / fc, in microseconds.
constexpr double kRwtUnitMicroseconds = 256.0 * 16.0 / 13.56;
// A piece of an answer holds at most this many digits when it is no packet's: "[00]".
constexpr std::size_t kAnswerDigits = 2;

std::string Title(std::string_view request) {
  return std::string(ProtocolTitle(TraceProtocol::kNfc)) + " " + std::string(request);
}

Explanation Named(std::string name) { return Explanation{std::move(name), {}, {}, true}; }

// Picks the singular only for exactly one.
std::string CountText(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// ---- Set-ups

std::optional<std::string> NfcModeMeaning(unsigned mode) {
  const unsigned role = mode & 0xF0U;
  const unsigned rate = mode & 0x0FU;
  if (role != 0x20U && role != 0x30U) return std::nullopt;
  static constexpr std::array<std::string_view, 3> kRates = {"106", "212", "424"};
  std::string_view communication;
  std::size_t rateIndex = 0;
  if (rate >= 0x1 && rate <= 0x3) {
    communication = "passive";
    rateIndex = rate - 0x1;
  } else if (rate >= 0x9 && rate <= 0xB) {
    communication = "active";
    rateIndex = rate - 0x9;
  } else {
    return std::nullopt;
  }
  return Title(role == 0x20U ? "target" : "initiator") + ", " + std::string(communication) + ", " +
         std::string(kRates[rateIndex]) + " kbit/s";
}

// The label comes from the register map entry with this address.
std::string RegisterFieldName(unsigned address) {
  const auto* field = std::ranges::find(kRegisterMap, address, &RegisterField::address);
  return "register " + HexByte(address) + " (" + std::string(field->label) + ")";
}

Explanation RegisterWrite(std::string name) {
  Explanation request = Named(std::move(name));
  request.Add("board command", HexByte(kRegisterWrite) + " register write");
  return request;
}

// "10" "0021" "01" mode: register 00 := 21, then the ISO control register := the NFC mode.
// "10" "00" value alone: the chip leaves NFC for an ISO page (21) or FeliCa (01).
std::optional<Explanation> ExplainRegisterWrite(const PayloadText& payload) {
  if (payload.HasOddDigit() || payload.Byte(1) != kChipStatusControlAddress) return std::nullopt;
  const auto status = payload.Byte(2);
  // Three bytes are a leave: register 00 written alone, 21 for an ISO page, 01 for FeliCa.
  if (payload.ByteCount() == 3) {
    if (status != kNfcChipStatus && status != kFeliCaChipStatus) return std::nullopt;
    Explanation request =
        RegisterWrite(Title(status == kNfcChipStatus ? "leave for ISO" : "leave for FeliCa"));
    request.Add(RegisterFieldName(kChipStatusControlAddress), HexByte(*status));
    return request;
  }
  // Five bytes are a set-up: byte 2 must be 21, byte 3 the ISO control address and byte 4 a mode
  // NfcModeMeaning accepts.
  const auto mode = payload.Byte(4);
  if (payload.ByteCount() != 5 || status != kNfcChipStatus ||
      payload.Byte(3) != kIsoControlAddress || !mode) {
    return std::nullopt;
  }
  const auto meaning = NfcModeMeaning(*mode);
  if (!meaning) return std::nullopt;
  Explanation request = RegisterWrite(Title("set-up"));
  request.Add(RegisterFieldName(kChipStatusControlAddress), HexByte(*status));
  request.Add(RegisterFieldName(kIsoControlAddress), HexByte(*mode) + " (" + *meaning + ")");
  return request;
}

// ---- The board's searches

std::optional<Explanation> ExplainSdd(const PayloadText& payload) {
  // Exactly "A0" and "01", four digits.
  if (payload.Digits().size() != 4 || payload.Byte(1) != kEveryTarget) return std::nullopt;
  Explanation request = Named(Title("SDD"));
  request.Add("board command", HexByte(kSdd) + " SDD");
  request.Add("targets", HexByte(kEveryTarget) + " (every target)");
  return request;
}

// NFCID1 lengths in hex digits: 5, 9 or 13 bytes.
bool IsRawUidLength(std::size_t digits) { return digits == 10 || digits == 18 || digits == 26; }
constexpr std::size_t kNfcid2Digits = 16;

// Everything after the board command is the identifier: 16 digits is an NFCID2, 10, 18 or 26
// digits an NFCID1.
std::optional<Explanation> ExplainSelect(const PayloadText& payload) {
  const std::string_view uid = payload.Bytes(1);
  if (payload.HasOddDigit() || (!IsRawUidLength(uid.size()) && uid.size() != kNfcid2Digits)) {
    return std::nullopt;
  }
  Explanation request = Named(Title("Select"));
  request.Add("board command", HexByte(kSelect) + " Select");
  if (uid.size() == kNfcid2Digits) {
    request.Add("NFCID2", std::string(uid));
  } else {
    request.Add("NFCID1", std::string(uid) + " (shown as " + FormatUID(uid) + ")");
  }
  return request;
}

// Exactly two bytes; the slot byte counts minus one, so 03 gives 4 slots.
std::optional<Explanation> ExplainPolling(const PayloadText& payload) {
  const auto slots = payload.Byte(1);
  if (payload.Digits().size() != 4 || !slots) return std::nullopt;
  Explanation request = Named(Title("Polling"));
  request.Add("board command", HexByte(kPolling) + " Polling");
  request.Add("slots", HexByte(*slots) + " (" + CountText(*slots + 1, "slot", "slots") + ")");
  return request;
}

// ---- Packets: a data exchange's, as sent and as the target's board passes it on

constexpr std::string_view kBeyondLength = "beyond the length";

// The masked low bits count data digits, and each flag bit set is named after a semicolon.
std::string LengthFieldText(unsigned field) {
  std::string text = FormatText("%4.4X (%u digits", field, field & nfc::kDataLengthMask);
  std::vector<std::string_view> flags;
  if ((field & nfc::kFilePacketBit) != 0) flags.emplace_back("file");
  if ((field & nfc::kQuietPacketBit) != 0) flags.emplace_back("quiet");
  if ((field & nfc::kMorePacketBit) != 0) flags.emplace_back("more to come");
  for (std::size_t i = 0; i < flags.size(); ++i) {
    text += i == 0 ? "; " : ", ";
    text += flags[i];
  }
  return text + ")";
}

// The packet's fields after its number: the length field, the data, and what the data is.
// False when fewer data digits follow than the length field counts.
bool AddPacketFields(Explanation& packet, std::string_view body) {
  const PayloadText digits(body);
  const auto high = digits.Byte(1);
  const auto low = digits.Byte(2);
  if (!high || !low) return false;
  // Byte 0 of the body is the packet number, bytes 1 and 2 the length field; the count is in hex
  // digits and must be even to convert into bytes.
  const unsigned lengthField = (*high << 8U) | *low;
  const std::size_t count = lengthField & nfc::kDataLengthMask;
  const std::string_view data = body.substr(kPacketNumberDigits + kLengthFieldDigits);
  if (data.size() < count || count % 2 != 0) return false;
  const auto bytes = HexToBytes(data.substr(0, count));
  if (!bytes) return false;
  packet.Add("length field", LengthFieldText(lengthField));
  const bool file = (lengthField & nfc::kFilePacketBit) != 0;
  // A file header is known by its starting bytes, not by the file bit. The name runs to the last
  // ';' and the size after it must be all decimal digits; with no ';' the whole header is the name
  // and the size is unknown.
  if (bytes->starts_with(nfc::kFileHeaderStart)) {
    packet.Add("data", std::string(data.substr(0, count)) + " (\"" + EscapedText(*bytes) + "\")");
    packet.Add("packet", "file header");
    const std::string_view header = std::string_view(*bytes).substr(nfc::kFileHeaderStart.size());
    const std::size_t separator = header.rfind(';');
    const std::string_view size =
        separator == std::string_view::npos ? std::string_view() : header.substr(separator + 1);
    const bool counted =
        !size.empty() && std::ranges::all_of(size, [](char c) { return c >= '0' && c <= '9'; });
    packet.Add("file name", EscapedText(header.substr(0, separator)));
    packet.Add("file size",
               counted ? std::string(size) + " bytes" : std::string(nfc::kSizeUnknown));
  } else if (file) {
    packet.Add("data", std::string(data.substr(0, count)) + " (" +
                           CountText(bytes->size(), "byte", "bytes") + ")");
    packet.Add("packet", (lengthField & nfc::kMorePacketBit) != 0 ? "file data (more to come)"
                                                                  : "file data (last packet)");
  } else {
    packet.Add("data", std::string(data.substr(0, count)) + " (\"" + EscapedText(*bytes) + "\")");
    packet.Add("packet", (lengthField & nfc::kQuietPacketBit) != 0
                             ? "quiet message (acknowledged, not shown)"
                             : "message");
  }
  // Digits after the counted data are listed apart so a caller can reject or show them.
  if (data.size() > count) packet.Add(std::string(kBeyondLength), std::string(data.substr(count)));
  return true;
}

// ---- NFC frames

std::string FrameLengthText(unsigned length) {
  // LEN counts itself and every byte after it.
  return HexByte(length) + " (" + CountText(length, "byte", "bytes") + " from LEN on)";
}

std::string BitRateText(unsigned code) {
  return HexByte(code) + (code == 0 ? " (normal)" : " (above normal)");
}

// The requests that travel in the NFC frame command "D4" LEN "D4" CMD1: NFCIP-1's, and the
// board's set-ups as target or initiator.
struct FrameRequest {
  unsigned cmd1;
  std::string_view name;
  std::size_t parameterBytes;  // after CMD1; the data exchange: at least this many
};

// ATR_REQ takes NFCID3 plus DID, BS, BR and PP (14 bytes), WUP_REQ NFCID3 plus DID (11), and
// DEP_REQ at least the packet number and length field (3).
constexpr std::array<FrameRequest, 9> kFrameRequests = {{
    {kAtrReq, "ATR_REQ", kNfcid3Bytes + 4},
    {kWupReq, "WUP_REQ", kNfcid3Bytes + 1},
    {kPslReq, "PSL_REQ", 1},
    {kDepReq, "DEP_REQ", kPacketHeadBytes},
    {kDslReq, "DSL_REQ", 1},
    {kRlsReq, "RLS_REQ", 1},
    {kTargetSetUp, "target set-up", kNfcid3Bytes},
    {kPassiveInitiator, "initiator set-up", 0},
    {kActiveInitiator, "initiator set-up", 0},
}};

const FrameRequest* FrameRequestOf(unsigned cmd1) {
  const auto* found = std::ranges::find(kFrameRequests, cmd1, &FrameRequest::cmd1);
  return found == kFrameRequests.end() ? nullptr : found;
}

// "D410" or "D411": the target's host accepts or refuses the packet its board passed on.
std::optional<Explanation> ExplainHostAnswer(const PayloadText& payload) {
  // The whole payload must be one of the two answers.
  const bool accept = payload.Digits() == nfc::kAcceptPayload;
  if (!accept && payload.Digits() != nfc::kRefusePayload) return std::nullopt;
  Explanation request = Named(Title(accept ? "packet accepted" : "packet refused"));
  request.Add("board command", HexByte(kFrame) + " NFC frame");
  request.Add("answer", std::string(payload.Bytes(1)) + (accept ? " (accept)" : " (refuse)"));
  return request;
}

std::optional<Explanation> ExplainFrame(const PayloadText& payload) {
  if (payload.HasOddDigit()) return std::nullopt;
  // Two bytes can only be a host's accept or refuse.
  if (payload.ByteCount() == 2) return ExplainHostAnswer(payload);
  const auto length = payload.Byte(1);
  const auto cmd1 = payload.Byte(3);
  // Since LEN counts from itself on, the payload holds LEN + 1 bytes: "D4" "04" "D4" "0A" "00" has
  // LEN 4 in 5 bytes and is an RLS_REQ with DID 00.
  if (!length || !cmd1 || *length + 1 != payload.ByteCount() || payload.Byte(2) != kRequestCmd0) {
    return std::nullopt;
  }
  const FrameRequest* frame = FrameRequestOf(*cmd1);
  if (frame == nullptr) return std::nullopt;
  const std::size_t parameters = payload.ByteCount() - kFrameHeadBytes;
  // DEP_REQ may carry any amount of data; every other request must have exactly its parameter
  // count.
  if (*cmd1 == kDepReq ? parameters < frame->parameterBytes : parameters != frame->parameterBytes) {
    return std::nullopt;
  }
  Explanation request = Named(Title(frame->name));
  request.Add("board command", HexByte(kFrame) + " NFC frame");
  request.Add("LEN", FrameLengthText(*length));
  request.Add("command", HexByte(kRequestCmd0) + HexByte(*cmd1));
  // The parameters after CMD1; a DEP_REQ's start with the packet number, as AddPacketFields
  // expects.
  const std::string_view rest = payload.Bytes(kFrameHeadBytes);
  const PayloadText parameterBytes(rest);
  const auto did = [&](std::size_t index) { return std::string(parameterBytes.Bytes(index, 1)); };
  switch (*cmd1) {
    case kAtrReq:
    case kWupReq:
      request.Add("NFCID3", std::string(parameterBytes.Bytes(0, kNfcid3Bytes)));
      request.Add("DID", did(kNfcid3Bytes));
      if (*cmd1 == kAtrReq) {
        const auto bs = parameterBytes.Byte(kNfcid3Bytes + 1);
        const auto br = parameterBytes.Byte(kNfcid3Bytes + 2);
        if (!bs || !br) return std::nullopt;
        request.Add("BS", BitRateText(*bs));
        request.Add("BR", BitRateText(*br));
        request.Add("PP", std::string(parameterBytes.Bytes(kNfcid3Bytes + 3, 1)));
      }
      break;
    case kPslReq:
    case kDslReq:
    case kRlsReq:
      request.Add("DID", did(0));
      break;
    case kDepReq: {
      const auto number = parameterBytes.Byte(0);
      if (!number) return std::nullopt;
      request.Add("PFB", HexByte(*number) + FormatText(" (packet number %u)", *number));
      // The module's packets hold just the data their length field counts.
      if (!AddPacketFields(request, rest) || !request.FieldValue(kBeyondLength).empty()) {
        return std::nullopt;
      }
      break;
    }
    case kTargetSetUp:
      request.Add("NFCID3", std::string(rest));
      break;
    // Only the two initiator set-ups reach here; they have no parameters.
    default:
      request.Add("mode", *cmd1 == kPassiveInitiator ? "passive" : "active");
      break;
  }
  return request;
}

// value_or(0x100) gives a value no board command byte can hold, so a missing code takes the
// default branch.
std::optional<Explanation> ExplainRequest(const SentText& sent) {
  if (!sent.framed) {
    if (sent.text != kLeaveText) return std::nullopt;
    Explanation request = Named(Title("serial mode off"));
    request.Note("takes the chip out of NFC: a link it had ends");
    return request;
  }
  const PayloadText payload = sent.Payload();
  switch (payload.Code().value_or(0x100)) {
    case kRegisterWrite:
      return ExplainRegisterWrite(payload);
    case kSdd:
      return ExplainSdd(payload);
    case kSelect:
      return ExplainSelect(payload);
    case kPolling:
      return ExplainPolling(payload);
    case kFrame:
      return ExplainFrame(payload);
    default:
      return std::nullopt;
  }
}

// ---- Replies

// What a reply holds once its line ends are gone: complete bracketed items, and pieces of an
// item that an earlier reply began or a later one ends.
struct Segment {
  // kItem is a whole bracketed item, kBegins an item opened but not closed, kEnds text closed
  // before any bracket opens, and kContinues leading text with no bracket before the next opening.
  enum class Kind { kItem, kBegins, kContinues, kEnds };
  Kind kind;
  std::string text;  // between the brackets, or the piece without its bracket
};

// Text between a closing bracket and the next opening one is skipped. Example: "0102][00][s1"
// gives kEnds "0102", kItem "00" and kBegins "s1".
std::vector<Segment> Segments(std::string_view flat) {
  std::vector<Segment> segments;
  std::size_t at = 0;
  if (!flat.empty() && flat.front() != '[') {
    const std::size_t close = flat.find(']');
    const std::size_t open = flat.find('[');
    if (close != std::string_view::npos && close < open) {
      segments.push_back({Segment::Kind::kEnds, std::string(flat.substr(0, close))});
      at = close + 1;
    } else {
      const std::size_t end = std::min(open, flat.size());
      segments.push_back({Segment::Kind::kContinues, std::string(flat.substr(0, end))});
      at = end;
    }
  }
  while (at < flat.size()) {
    const std::size_t open = flat.find('[', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = flat.find(']', open);
    const std::size_t next = flat.find('[', open + 1);
    if (close == std::string_view::npos || next < close) {
      const std::size_t end = std::min(next, flat.size());
      segments.push_back(
          {Segment::Kind::kBegins, std::string(flat.substr(open + 1, end - open - 1))});
      at = end;
      continue;
    }
    segments.push_back(
        {Segment::Kind::kItem, std::string(flat.substr(open + 1, close - open - 1))});
    at = close + 1;
  }
  return segments;
}

// Empty text counts as hex, so empty pieces pass the checks that use it.
bool AllHex(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

std::optional<Explanation> LinkStatus(std::string_view item) {
  // Only "s0" (ended) and "s1" (activated).
  if (item.size() != 2 || item[0] != 's' || (item[1] != '0' && item[1] != '1')) {
    return std::nullopt;
  }
  const bool up = item[1] == '1';
  Explanation status = Named(up ? "link up" : "link down");
  status.Add("link status", std::string(item) + (up ? " (activated)" : " (ended)"));
  return status;
}

// A packet the target's board passes on: its number, length field and data.
std::optional<Explanation> ReceivedPacket(std::string_view item) {
  // At least the packet number and length field, all hex.
  if (item.size() < kPacketNumberDigits + kLengthFieldDigits || !AllHex(item)) {
    return std::nullopt;
  }
  Explanation packet = Named("received packet");
  packet.Add("packet number", std::string(item.substr(0, kPacketNumberDigits)));
  if (!AddPacketFields(packet, item)) return std::nullopt;
  return packet;
}

// A piece of an item that another reply begins or ends: a packet's when it holds more digits
// than any acknowledgement. The acknowledgement of an NFCIP-1 request is read a few characters
// at a time, so its pieces come as replies of their own.
Explanation Piece(const Segment& segment, bool acknowledgement) {
  // More than two hex digits is a packet: "0100" is one, "00" is not.
  const bool packet = segment.text.size() > kAnswerDigits && AllHex(segment.text);
  std::string_view part = "continues";
  std::string shown = segment.text;
  if (segment.kind == Segment::Kind::kBegins) {
    part = "begins";
    shown = "[" + shown;
  } else if (segment.kind == Segment::Kind::kEnds) {
    part = "ends";
    shown += "]";
  }
  const std::string_view whole = packet            ? "packet "
                                 : acknowledgement ? "acknowledgement "
                                                   : "answer ";
  Explanation piece = Named(std::string(whole) + std::string(part));
  piece.Add("piece", shown);
  // Only a beginning piece holds the packet's head; its length field is shown once all six head
  // digits are there.
  if (packet && segment.kind == Segment::Kind::kBegins) {
    piece.Add("packet number", segment.text.substr(0, kPacketNumberDigits));
    if (segment.text.size() >= kPacketNumberDigits + kLengthFieldDigits) {
      const auto high = PayloadText(segment.text).Byte(1);
      const auto low = PayloadText(segment.text).Byte(2);
      if (high && low) piece.Add("length field", LengthFieldText((*high << 8U) | *low));
    }
  }
  piece.Note(segment.kind == Segment::Kind::kBegins ? "the next reply goes on with it"
                                                    : "an earlier reply began it");
  return piece;
}

// One part is returned as it is; several have their names joined by ", " and their fields and
// notes appended in order.
Explanation Joined(std::vector<Explanation> parts) {
  if (parts.size() == 1) return std::move(parts.front());
  Explanation joined = Named("");
  for (Explanation& part : parts) {
    joined.name += joined.name.empty() ? part.name : ", " + part.name;
    for (Field& field : part.fields) joined.fields.push_back(std::move(field));
    for (std::string& note : part.notes) joined.notes.push_back(std::move(note));
  }
  return joined;
}

// What the target's board outputs unasked (link status, packets), and pieces of any answer;
// nothing when the reply is whole items of other kinds.
std::optional<Explanation> ReceiverOutput(const std::vector<Segment>& segments,
                                          bool acknowledgement) {
  std::vector<Explanation> parts;
  for (const Segment& segment : segments) {
    if (segment.kind != Segment::Kind::kItem) {
      if (!AllHex(segment.text)) return std::nullopt;
      parts.push_back(Piece(segment, acknowledgement));
      continue;
    }
    auto part = LinkStatus(segment.text);
    if (!part) part = ReceivedPacket(segment.text);
    if (!part) return std::nullopt;
    parts.push_back(std::move(*part));
  }
  if (parts.empty()) return std::nullopt;
  return Joined(std::move(parts));
}

// Numbers from 1, and only when there is more than one.
std::string NumberedName(std::string_view name, std::size_t index, std::size_t count) {
  return count == 1 ? std::string(name) : std::string(name) + " " + std::to_string(index + 1);
}

std::string TargetsName(std::size_t count) {
  return count == 0 ? "no target" : CountText(count, "target", "targets");
}

// At most kMaxUids UIDs are read; values of no UID length are counted in a note.
Explanation SddReply(std::string_view reply) {
  const auto found = iso14443a::DecodeAnticollision(reply, nfc::kMaxUids);
  Explanation answer = Named(TargetsName(found.uids.size()));
  for (std::size_t i = 0; i < found.uids.size(); ++i) {
    const auto& uid = found.uids[i];
    answer.Add(NumberedName("NFCID1", i, found.uids.size()),
               uid.raw + " (shown as " + uid.display + ")");
  }
  if (found.invalidLengths > 0) {
    answer.Note(FormatText("%d value(s) of no UID length: %s", found.invalidLengths,
                           std::string(kInvalidUidLengthMessage).c_str()));
  }
  return answer;
}

Explanation PollingReply(std::string_view reply) {
  const auto cards = felica::DecodePollingReply(reply, nfc::kMaxUids);
  Explanation answer = Named(TargetsName(cards.size()));
  for (std::size_t i = 0; i < cards.size(); ++i) {
    answer.Add(NumberedName("NFCID2 (IDm)", i, cards.size()), cards[i].idm);
    answer.Add(NumberedName("PMm", i, cards.size()), cards[i].pmm);
  }
  return answer;
}

constexpr std::string_view kSelectedAnswer = "20";

// Reads the hex field after the first '['. An unreadable field is unknown; no bracket or an empty
// field means no target, and only "20" means selected.
Explanation SelectReply(std::string_view reply) {
  const std::size_t open = reply.find('[');
  std::string value;
  if (open != std::string_view::npos) {
    std::string_view cursor = reply.substr(open + 1);
    if (TakeHexField(cursor, value) != 0) return UnknownExplanation(reply);
  }
  if (open == std::string_view::npos || value.empty()) return Named("no target");
  const bool selected = value == kSelectedAnswer;
  Explanation answer = Named(selected ? "selected" : "not selected");
  answer.Add("answer", value + (selected ? " (selected)" : ""));
  return answer;
}

std::string WaitingTimeText(unsigned to) {
  const unsigned wt = to & 0x0FU;
  // WT is the low nibble and the time doubles with each step: WT 0 gives "302 us", WT 4 about 4833
  // us, shown as "4.8 ms".
  const double microseconds = kRwtUnitMicroseconds * static_cast<double>(1U << wt);
  return HexByte(to) +
         (microseconds < 1000.0
              ? FormatText(" (WT %u: response waiting time %.0f us)", wt, microseconds)
              : FormatText(" (WT %u: response waiting time %.1f ms)", wt, microseconds / 1000.0));
}

std::string PpText(unsigned pp) {
  static constexpr std::array<unsigned, 4> kLengths = {64, 128, 192, 254};
  // Bits 5-4 pick the length, bit 1 general bytes, bit 0 NAD: 0x32 gives "32 (LR 254 bytes,
  // general bytes)".
  std::string text = HexByte(pp) + FormatText(" (LR %u bytes", kLengths[(pp >> 4U) & 0x3U]);
  if ((pp & 0x02U) != 0) text += ", general bytes";
  if ((pp & 0x01U) != 0) text += ", NAD";
  return text + ")";
}

// A target's ATR_RES as an answer passes it on.
std::optional<Explanation> AtrRes(std::string_view item) {
  // D5 01, the 10-byte NFCID3, then DID, BS, BR, TO and PP at byte 16; bytes after those 17 are
  // general bytes.
  const PayloadText res(item);
  if (item.size() % 2 != 0 || res.ByteCount() < kAtrResBytes || res.Byte(0) != kResponseCmd0 ||
      res.Byte(1) != kAtrRes) {
    return std::nullopt;
  }
  const auto to = res.Byte(2 + kNfcid3Bytes + 3);
  const auto pp = res.Byte(2 + kNfcid3Bytes + 4);
  const auto bs = res.Byte(2 + kNfcid3Bytes + 1);
  const auto br = res.Byte(2 + kNfcid3Bytes + 2);
  if (!to || !pp || !bs || !br) return std::nullopt;
  Explanation answer = Named("ATR_RES");
  answer.Add("command", std::string(res.Bytes(0, 2)));
  answer.Add("NFCID3", std::string(res.Bytes(2, kNfcid3Bytes)));
  answer.Add("DID", std::string(res.Bytes(2 + kNfcid3Bytes, 1)));
  answer.Add("BS", HexByte(*bs));
  answer.Add("BR", HexByte(*br));
  answer.Add("TO", WaitingTimeText(*to));
  answer.Add("PP", PpText(*pp));
  if (res.ByteCount() > kAtrResBytes) {
    answer.Add("general bytes", std::string(res.Bytes(kAtrResBytes)));
  }
  return answer;
}

// What "[00]" means after each request.
std::string_view DoneNote(unsigned cmd1) {
  switch (cmd1) {
    case kAtrReq:
      return "the target answered: the link is activated";
    case kWupReq:
      return "the target woke: the link is activated again";
    case kDslReq:
      return "the target is asleep until WUP_REQ or RLS_REQ";
    case kRlsReq:
      return "the target is released: it can be found again";
    case kTargetSetUp:
      return "the board waits as target until an initiator finds it";
    default:
      return {};
  }
}

// The requests of NFCIP-1 itself, as against the board's set-ups in the same frame.
bool IsNfcipRequest(unsigned cmd1) {
  return cmd1 == kAtrReq || cmd1 == kWupReq || cmd1 == kPslReq || cmd1 == kDepReq ||
         cmd1 == kDslReq || cmd1 == kRlsReq;
}

// CMD1 is byte 3 of a framed NFC frame of at least four bytes; otherwise nullopt.
std::optional<unsigned> FrameCmd1(const SentText& sent) {
  const PayloadText payload = sent.Payload();
  if (!sent.framed || payload.Code() != kFrame || payload.ByteCount() < kFrameHeadBytes) {
    return std::nullopt;
  }
  return payload.Byte(3);
}

// "[00]" (the request was done), "[]" (no target took it), an ATR_RES.
Explanation Acknowledgement(const SentText& sent, const std::vector<Segment>& segments,
                            std::string_view reply) {
  // An ATR_RES anywhere wins at once. Otherwise every segment must be "00" or empty: only "00"
  // means done (acknowledged after DEP_REQ), only empty means no target (refused after DEP_REQ),
  // and a mix, any other text or no segments at all is unknown.
  const auto cmd1 = FrameCmd1(sent);
  const bool exchange = cmd1 == kDepReq;
  std::size_t done = 0;
  std::size_t empty = 0;
  for (const Segment& segment : segments) {
    if (auto res = AtrRes(segment.text)) return *res;
    if (segment.text == kDoneDigits) {
      ++done;
    } else if (segment.text.empty()) {
      ++empty;
    } else {
      return UnknownExplanation(reply);
    }
  }
  if (done > 0 && empty == 0) {
    Explanation answer = Named(exchange ? "acknowledged" : "done");
    if (exchange) answer.Note("the target's host accepted the packet");
    if (cmd1 && !DoneNote(*cmd1).empty()) answer.Note(std::string(DoneNote(*cmd1)));
    // The set-ups and the leaving for an ISO page write registers just after "00F", whose
    // "[00]" is not read when it comes.
    if (done > 1 && sent.Payload().Code() == kRegisterWrite) {
      answer.Note(FormatText(R"(%zu answers "[00]": the first is the board's to "00F")", done));
    }
    return answer;
  }
  if (empty > 0 && done == 0) {
    Explanation answer = Named(exchange ? "refused" : "no target");
    answer.Note(exchange ? "the target's host refused the packet, or no target is activated"
                         : "no target took the request");
    return answer;
  }
  return UnknownExplanation(reply);
}

std::string WithoutLineEnds(std::string_view reply) {
  std::string flat;
  for (const char c : reply) {
    if (c != '\r' && c != '\n') flat += c;
  }
  return flat;
}

// A reply that is only line ends closes an earlier answer. SDD, Select and Polling answers are
// read whole; everything else is cut into segments, whose pieces are named acknowledgements when
// the sent frame is an NFCIP-1 request.
Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const std::string flat = WithoutLineEnds(reply);
  if (flat.empty()) {
    Explanation end = Named("line end");
    end.Note("the end of an answer before it");
    return end;
  }
  if (sent.framed && flat.front() == '[' && flat.find(']') != std::string::npos) {
    switch (sent.Payload().Code().value_or(0x100)) {
      case kSdd:
        return SddReply(flat);
      case kSelect:
        return SelectReply(flat);
      case kPolling:
        return PollingReply(flat);
      default:
        break;
    }
  }
  const auto segments = Segments(flat);
  const auto cmd1 = FrameCmd1(sent);
  if (auto received = ReceiverOutput(segments, cmd1 && IsNfcipRequest(*cmd1))) return *received;
  return Acknowledgement(sent, segments, reply);
}

}  // namespace

// Built once, on the first call, and shared by every caller.
const CommandDecoder& NfcDecoder() {
  static const CommandDecoder decoder{TraceProtocol::kNfc, NfcModeMeaning, ExplainRequest,
                                      ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
