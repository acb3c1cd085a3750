#include "registers/registers.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "chip/chip_set_up.h"
#include "chip/special_functions.h"
#include "link/hex_field.h"
#include "link/link.h"
#include "log/log.h"
#include "registers/rssi.h"
#include "text/format_text.h"

namespace corvex {
namespace {

static_assert(std::ranges::is_sorted(kRegisterMap, {}, &RegisterField::address),
              "writes go out in ascending address order");

// The three block reads behind a table: everything up to the ID, the twelve ID bytes (which the
// chip hands out one per read of its one address), and the rest.
struct RegisterBlock {
  unsigned start;
  int count;
};
constexpr RegisterBlock kLowBlock = {0x00, 23};
constexpr RegisterBlock kIdBlock = {kChipIdAddress, 12};
constexpr RegisterBlock kHighBlock = {0x18, 8};

// The board writes a register value in at most three digits. An empty token, a longer one or a
// value above one byte is a damaged reply: its field holds two characters, so a Write after the
// Read would send a cut-down guess back to the chip.
constexpr std::size_t kMaxValueDigits = 3;
constexpr unsigned kMaxRegisterValue = 0xFF;

std::optional<unsigned> RegisterValue(std::string_view digits) {
  if (digits.empty() || digits.size() > kMaxValueDigits) return std::nullopt;
  const auto value = ParseHexNumber(digits);
  if (!value || *value > kMaxRegisterValue) return std::nullopt;
  return value;
}

int ReportWordCount(int count) {
  LogMessage(FormatText(kExpectingWordsMessage, count));
  return 1;
}

// A register value as the chip takes it: one byte, two hexadecimal digits. A single digit would
// leave the write command's address/value pairs out of step.
bool IsRegisterValueText(std::string_view text) {
  return text.size() == 2 && std::ranges::all_of(text, [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

int ReadBlockInto(RegisterTable& table, const RegisterBlock& block, unsigned firstSlot) {
  RegisterTable scratch;
  if (ReadRegisterBlock(scratch, block.start, block.count) != 0) return 1;
  std::copy_n(scratch.begin(), block.count, table.begin() + firstSlot);
  return 0;
}

int ReadIdInto(RegisterTable& table) {
  RegisterTable scratch;
  if (ReadRegisterBlock(scratch, kIdBlock.start, kIdBlock.count) != 0) return 1;
  std::string id;
  for (int i = 0; i < kIdBlock.count; ++i) id += scratch[i];
  // The chip sends the ID least significant byte first; it is kept most significant first, the
  // way identifiers are shown.
  table[kChipIdAddress] = ReverseHexBytes(id);
  return 0;
}

}  // namespace

int ScanRegisterBlock(std::string_view reply, int count, RegisterTable& table) {
  int values = 0;
  std::string_view rest = reply;
  for (std::size_t open = rest.find('['); open != std::string_view::npos; open = rest.find('[')) {
    rest.remove_prefix(open + 1);
    if (!rest.empty() && (rest.front() == ']' || rest.front() == 'z' || rest.front() == 'Z')) {
      continue;
    }
    std::string digits;
    if (TakeHexField(rest, digits) != 0) continue;
    const auto value = RegisterValue(digits);
    if (!value) {
      LogMessage(FormatText(kInvalidReplyValueMessage, digits.c_str()));
      return 1;
    }
    if (values == count) {
      LogMessage(kTooManyWordsMessage);
      return 1;
    }
    table[values++] = FormatText("%2.2X", *value);
  }
  return values == count ? 0 : ReportWordCount(count);
}

int ReadRegisterBlock(RegisterTable& table, unsigned start, int count) {
  std::string reply;
  if (ExchangeCommand(FormatText(kReadRegisterBlockPattern, count, start), reply) != 0 ||
      reply.empty()) {
    return 1;
  }
  return ScanRegisterBlock(reply, count, table);
}

int ReadRegisterTable(RegisterTable& table, int& usedCount) {
  if (ReadBlockInto(table, kLowBlock, kLowBlock.start) != 0 || ReadIdInto(table) != 0 ||
      ReadBlockInto(table, kHighBlock, kHighBlock.start) != 0) {
    return 1;
  }
  usedCount = kUsedRegisterCount;
  return 0;
}

std::vector<std::string> BuildRegisterWrites(const RegisterTable& current,
                                             const RegisterTable& wanted) {
  std::vector<std::string> payloads;
  std::size_t pairs = 0;
  for (const RegisterField& field : kRegisterMap) {
    const std::string& text = wanted[field.address];
    if (!field.writable || text == current[field.address]) continue;
    // Twenty registers are writable but one command has room for fifteen pairs; the rest go
    // out in a further command rather than being dropped.
    if (pairs % kMaxPairsPerWrite == 0) payloads.emplace_back(kRegisterWritePrefix);
    payloads.back() += FormatText("%2.2X%s", field.address, text.c_str());
    ++pairs;
  }
  return payloads;
}

int CheckRegisterFields(const RegisterTable& fields) {
  for (const RegisterField& field : kRegisterMap) {
    const std::string& text = fields[field.address];
    if (!field.writable || IsRegisterValueText(text)) continue;
    ShowError(
        FormatText(kInvalidRegisterValueMessage, text.c_str(), std::string(field.label).c_str()));
    return 1;
  }
  return 0;
}

RegisterTable DefaultRegisterFields() {
  RegisterTable fields;
  for (const RegisterField& field : kRegisterMap) fields[field.address] = field.defaultText;
  return fields;
}

int ReadRegisters(RegisterTable& fields) {
  RegisterTable chip;
  int usedCount = 0;
  if (ReadRegisterTable(chip, usedCount) != 0) return 1;
  for (const RegisterField& field : kRegisterMap) {
    switch (field.readForm) {
      case RegisterReadForm::kHexText:
        fields[field.address] = chip[field.address];
        break;
      case RegisterReadForm::kRssiText:
        // The three-number form is what the field shows and what its five characters hold.
        fields[field.address] = FormatRssi(chip[field.address]);
        break;
      case RegisterReadForm::kNotRead:
        break;
    }
  }
  LogMessage(kTopUpdateMessage);
  ShowSpecialFunctionsFromRegister(chip[kChipStatusControlAddress]);
  return 0;
}

int WriteRegisters(const RegisterTable& fields) {
  // Checked before the chip is read, so that a bad field sends nothing at all.
  if (CheckRegisterFields(fields) != 0) return 1;
  RegisterTable chip;
  int usedCount = 0;
  if (ReadRegisterTable(chip, usedCount) != 0) return 1;
  const std::vector<std::string> payloads = BuildRegisterWrites(chip, fields);
  if (payloads.empty()) {
    LogMessage(kNoRegisterChangedMessage);
    return 0;
  }
  NoteChipSetUpChanged();
  // The board's acknowledgements say nothing the editor uses.
  std::string reply;
  for (const std::string& payload : payloads) {
    if (ExchangeCommand(payload, reply) != 0) return 1;
  }
  return 0;
}

int SetRegisterDefaults(RegisterTable& fields) {
  fields = DefaultRegisterFields();
  return WriteRegisters(fields);
}

}  // namespace corvex
