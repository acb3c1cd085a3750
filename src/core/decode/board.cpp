// The board's own commands: what they ask for whatever protocol the chip is set up for.
#include <algorithm>
#include <string>

#include "decode/decoders.h"
#include "link/port_search.h"
#include "link/reply_groups.h"
#include "registers/registers.h"

namespace corvex::decode {
namespace {

// Command codes, compared with the first byte of a framed payload.
constexpr unsigned kRegisterWrite = 0x10;
constexpr unsigned kRegisterRead = 0x12;
constexpr unsigned kRegisterBlockRead = 0x13;
constexpr unsigned kDirectCommand = 0x15;
constexpr unsigned kChipPower = 0x03;
constexpr unsigned kIdentify = 0xFF;
constexpr unsigned kFirmwareVersion = 0xFE;
// F0 and F1 each stand for two commands, told apart by the payload's length.
constexpr unsigned kEchoOffOrAgc = 0xF0;
constexpr unsigned kEchoOnOrChannel = 0xF1;
constexpr unsigned kFirstSilent = 0x0A;
constexpr unsigned kLastSilent = 0x0C;
// Setting bytes that follow a switch or chip power code.
constexpr unsigned kOn = 0xFF;
constexpr unsigned kOff = 0x00;
constexpr unsigned kResetFifo = 0x0F;
constexpr unsigned kIsoControlAddress = 0x01;

// The text the program writes, unframed, when it ends.
constexpr std::string_view kExitText = "00F";
// The first bracketed text of a reply that means the command was done.
constexpr std::string_view kDoneReply = "00";

// Gives the address as HexByte's text plus the label from kRegisterMap, or the address alone when
// the map has no entry for it.
std::string RegisterName(unsigned address) {
  const auto* found = std::ranges::find(kRegisterMap, address, &RegisterField::address);
  std::string name = HexByte(address);
  if (found != kRegisterMap.end()) name.append(" ").append(found->label);
  return name;
}

// Every decoded board command carries its code and name as a "board command" line and is marked
// known.
Explanation Named(std::string_view code, std::string_view name) {
  Explanation explanation{std::string(name), {}, {}, true};
  explanation.Add("board command", std::string(code).append(" ").append(name));
  return explanation;
}

std::optional<Explanation> ExplainRegisterWrite(const PayloadText& payload) {
  // The payload is the code byte followed by address and value pairs: a code with two pairs is 5
  // bytes, and pairs is (5 - 1) / 2 = 2.
  const std::size_t pairs = (payload.ByteCount() - 1) / 2;
  // An even byte count leaves half a pair and is refused, as is a bare code or a payload with an
  // odd digit.
  if (pairs == 0 || payload.HasOddDigit() || payload.ByteCount() % 2 == 0) return std::nullopt;
  Explanation explanation = Named("10", "register write");
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto address = payload.Byte(1 + (2 * i));
    if (!address) return std::nullopt;
    // The value stays in the payload's own hex digits and is not reformatted.
    std::string value(payload.Bytes(2 + (2 * i), 1));
    // A write to the ISO control register also says which set-up the value selects, when
    // SetUpOfIsoControl knows it.
    if (*address == kIsoControlAddress) {
      if (const auto byte = payload.Byte(2 + (2 * i))) {
        if (const auto setUp = SetUpOfIsoControl(*byte))
          value.append(" (").append(setUp->meaning).append(")");
      }
    }
    explanation.Add("register " + RegisterName(*address), value);
  }
  return explanation;
}

std::optional<Explanation> ExplainSwitch(const PayloadText& payload, std::string_view code,
                                         std::string_view alone, std::string_view on,
                                         std::string_view off) {
  // A lone code byte is the echo switch, and one more byte selects the other switch: "F0" is echo
  // off, "F0FF" is AGC on and "F000" is AGC off.
  if (payload.ByteCount() == 1 && !payload.HasOddDigit()) return Named(code, alone);
  if (payload.ByteCount() != 2 || payload.HasOddDigit()) return std::nullopt;
  const auto setting = payload.Byte(1);
  if (setting == kOn) return Named(code, on);
  if (setting == kOff) return Named(code, off);
  return std::nullopt;
}

std::optional<Explanation> ExplainFramed(const PayloadText& payload) {
  const auto code = payload.Code();
  if (!code) return std::nullopt;
  // The code plus exactly one whole byte, which is the shape of the chip power, register read and
  // direct commands.
  const bool oneByteMore = payload.ByteCount() == 2 && !payload.HasOddDigit();
  switch (*code) {
    case kIdentify:
      return payload.ByteCount() == 1 ? std::optional(Named("FF", "identification")) : std::nullopt;
    case kFirmwareVersion:
      return payload.ByteCount() == 1 ? std::optional(Named("FE", "firmware version"))
                                      : std::nullopt;
    case kEchoOffOrAgc:
      return ExplainSwitch(payload, "F0", "echo off", "AGC on", "AGC off");
    case kEchoOnOrChannel:
      return ExplainSwitch(payload, "F1", "echo on", "main channel AM", "main channel PM");
    case kChipPower:
      if (!oneByteMore) return std::nullopt;
      // Here 00 means enable and FF means disable, the reverse of the F0 and F1 switches.
      if (payload.Byte(1) == kOff) return Named("03", "chip enable");
      if (payload.Byte(1) == kOn) return Named("03", "chip disable");
      return std::nullopt;
    case kRegisterWrite:
      return ExplainRegisterWrite(payload);
    case kRegisterRead: {
      if (!oneByteMore || !payload.Byte(1)) return std::nullopt;
      Explanation read = Named("12", "register read");
      return read.Add("register", RegisterName(*payload.Byte(1)));
    }
    case kRegisterBlockRead: {
      const auto count = payload.Byte(1);
      const auto start = payload.Byte(2);
      // A block read is the code, then the count, then the first address, with nothing after them.
      if (payload.ByteCount() != 3 || payload.HasOddDigit() || !count || !start) {
        return std::nullopt;
      }
      Explanation read = Named("13", "register block read");
      read.Add("first register", RegisterName(*start));
      return read.Add("registers", std::to_string(*count));
    }
    case kDirectCommand:
      if (!oneByteMore) return std::nullopt;
      if (payload.Byte(1) == kResetFifo) return Named("15", "direct command: reset FIFO");
      return Named("15", "direct command").Add("command", std::string(payload.Bytes(1, 1)));
    default:
      // Codes 0A to 0C are known only as commands the board does not answer; any bytes after the
      // code are shown as parameters.
      if (*code >= kFirstSilent && *code <= kLastSilent) {
        Explanation silent = Named(payload.Bytes(0, 1), "command without answer");
        silent.Note("the board answers nothing to it");
        if (payload.ByteCount() > 1) silent.Add("parameters", std::string(payload.Bytes(1)));
        return silent;
      }
      return std::nullopt;
  }
}

std::optional<Explanation> ExplainRequest(const SentText& sent) {
  if (!sent.framed) {
    // Unframed text is explained only when it is exactly kExitText.
    if (sent.text != kExitText) return std::nullopt;
    return Explanation{
        "exit text",
        {{"text", std::string(kExitText)}},
        {"written as the program ends, and before every NFC set-up to end the board's serial mode"},
        true};
  }
  return ExplainFramed(sent.Payload());
}

Explanation ExplainRegisterValues(const PayloadText& payload, std::string_view reply) {
  const auto groups = ReplyGroups(reply);
  const bool block = payload.Code() == kRegisterBlockRead;
  // The first address is byte 2 of a block read (after the count) and byte 1 of a single read; a
  // missing byte gives 0.
  const unsigned first = payload.Byte(block ? 2 : 1).value_or(0);
  Explanation explanation{groups.size() == 1 ? "register value" : "register values", {}, {}, true};
  // Group i belongs to address first + i, so a block read of three registers from 0x05 labels
  // 0x05, 0x06 and 0x07.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // A block read from the ID register reads the chip's ID bytes one after the other.
    explanation.Add(first == kChipIdAddress
                        ? "ID byte " + std::to_string(i)
                        : "register " + RegisterName(first + static_cast<unsigned>(i)),
                    groups[i].value);
  }
  // When the number of groups differs from the count byte, a note says so, e.g. "asked for 4, got
  // 3".
  if (block && groups.size() != payload.Byte(1).value_or(0)) {
    explanation.Note("asked for " + std::to_string(payload.Byte(1).value_or(0)) + ", got " +
                     std::to_string(groups.size()));
  }
  // A reply with no groups holds no value, so the explanation is marked as not known.
  if (groups.empty()) explanation.known = false;
  return explanation;
}

Explanation ExplainReply(const SentText& sent, std::string_view reply) {
  const PayloadText payload = sent.Payload();
  // Unframed text has no code, so it falls through to the done check and then to the unknown
  // explanation.
  const auto code = sent.framed ? payload.Code() : std::nullopt;
  if (code == kRegisterRead || code == kRegisterBlockRead) {
    return ExplainRegisterValues(payload, reply);
  }
  if (code == kIdentify || code == kFirmwareVersion) {
    std::string text(reply);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    Explanation answer{
        code == kIdentify ? "board identification" : "firmware version", {}, {}, true};
    answer.Add(code == kIdentify ? "board" : "version", text);
    // Only an identification reply is checked for kChipFamilyName.
    if (code == kIdentify && text.find(kChipFamilyName) == std::string::npos) {
      answer.Note("does not name " + std::string(kChipFamilyName) +
                  ": the port search passes it by");
    }
    return answer;
  }
  // Any other reply whose first bracketed text is exactly "00" is read as done.
  if (FirstBracketedText(reply) == kDoneReply) return Explanation{"done", {}, {}, true};
  return UnknownExplanation(reply);
}

}  // namespace

const CommandDecoder& BoardDecoder() {
  // Built once on first use and shared by every caller; only the request and reply explainers are
  // set, and the other fields stay empty.
  static const CommandDecoder decoder{std::nullopt, nullptr, ExplainRequest, ExplainReply, nullptr};
  return decoder;
}

}  // namespace corvex::decode
