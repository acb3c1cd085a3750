// The reader chip's register map, the block reads that fill a table of its values, the write
// that sends only what changed, and the Read / Write / Set Defaults operations of the register
// editor.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// How Read turns a register's value into its field's text.
enum class RegisterReadForm {
  kNotRead,   // the field keeps its text (the ID, read but never shown)
  kHexText,   // the two digits as read
  kRssiText,  // "stable.aux.active" (FormatRssi)
};

// One field of the register editor.
struct RegisterField {
  unsigned address;
  std::string_view label;
  std::string_view group;
  int maxChars;
  RegisterReadForm readForm;
  bool writable;
  std::string_view defaultText;
};

inline constexpr std::string_view kMainControlGroup = "Main Control";
inline constexpr std::string_view kProtocolSubSettingGroup = "Protocol Sub-Setting";
inline constexpr std::string_view kStatusGroup = "Status";
inline constexpr std::string_view kFifoGroup = "FIFO";
inline constexpr std::string_view kNfcSettingsGroup = "NFC Settings";
inline constexpr std::string_view kTestGroup = "Test";

inline constexpr unsigned kChipStatusControlAddress = 0x00;
inline constexpr unsigned kRssiLevelAddress = 0x0F;
inline constexpr unsigned kChipIdAddress = 0x17;

// Every register that has a field; addresses 0x10 to 0x13, 0x15 and 0x1F have none.
inline constexpr std::array<RegisterField, 26> kRegisterMap = {{
    {0x00, "Chip Status Control", kMainControlGroup, 2, RegisterReadForm::kHexText, true, "01"},
    {0x01, "ISO Control", kMainControlGroup, 2, RegisterReadForm::kHexText, true, "02"},
    {0x02, "ISO Mode - Option 1", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "00"},
    {0x03, "ISO Mode - Option 2", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "00"},
    {0x04, "TX Timer (EPC) Setting - H", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText,
     true, "C2"},
    {0x05, "TX Timer (EPC) Setting - L", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText,
     true, "00"},
    {0x06, "TX Pulse Length Control", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "00"},
    {0x07, "RX No Response Wait Time", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText,
     true, "0E"},
    {0x08, "RX Wait Time", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true, "1F"},
    {0x09, "Modulator Control", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "11"},
    {0x0A, "RX Special Settings", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "40"},
    {0x0B, "Regulator Control", kProtocolSubSettingGroup, 2, RegisterReadForm::kHexText, true,
     "87"},
    {0x0C, "IRQ Status", kStatusGroup, 2, RegisterReadForm::kHexText, false, "00"},
    {0x0D, "Oscillator Status and Interrupt Mask", kStatusGroup, 2, RegisterReadForm::kHexText,
     false, "3E"},
    {0x0E, "Collision Position", kStatusGroup, 2, RegisterReadForm::kHexText, false, "00"},
    {kRssiLevelAddress, "RSSI Level", kStatusGroup, 5, RegisterReadForm::kRssiText, false, "0.0.0"},
    {0x14, "FIFO Water Level", kFifoGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x16, "Low Field Det. Level", kNfcSettingsGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {kChipIdAddress, "ID", kNfcSettingsGroup, 24, RegisterReadForm::kNotRead, false, "00"},
    {0x18, "Target Det. Level", kNfcSettingsGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x19, "Target Protocol", kNfcSettingsGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x1A, "Test Settings 1", kTestGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x1B, "Test Settings 2", kTestGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x1C, "FIFO Status", kFifoGroup, 2, RegisterReadForm::kHexText, false, "00"},
    {0x1D, "TX Length Byte 1", kFifoGroup, 2, RegisterReadForm::kHexText, true, "00"},
    {0x1E, "TX Length Byte 2", kFifoGroup, 2, RegisterReadForm::kHexText, true, "00"},
}};

// Register texts by address: the values read from the chip ("%2.2X", the ID as 24 digits), or
// the editor's field texts. Addresses without a field stay empty in a table of field texts.
inline constexpr std::size_t kRegisterSlotCount = 32;
using RegisterTable = std::array<std::string, kRegisterSlotCount>;

// Addresses 0x00 to 0x1E; slot 0x1F is read but belongs to no field.
inline constexpr int kUsedRegisterCount = 31;

// A register write command carries at most this many address/value pairs.
inline constexpr std::size_t kMaxPairsPerWrite = 15;

inline constexpr std::string_view kRegisterWritePrefix = "10";
inline constexpr const char* kReadRegisterBlockPattern = "13%2.2X%2.2X";
inline constexpr std::string_view kTooManyWordsMessage = "Too many words";
inline constexpr const char* kExpectingWordsMessage = "expecting %d words";
inline constexpr std::string_view kTopUpdateMessage = "top update";
inline constexpr std::string_view kNoRegisterChangedMessage = "No register changed; skipping write";
// A bracket of a block-read reply whose value is empty, longer than three digits or above FF.
inline constexpr const char* kInvalidReplyValueMessage = "Invalid register value '%s' in reply";
// A writable field that is empty or not hexadecimal: its text, then its label.
inline constexpr const char* kInvalidRegisterValueMessage = "Invalid value '%s' in %s";

// Takes the first value of every bracket of a block-read reply, one to three digits, into table
// entries 0 to count - 1 ("%2.2X"). Brackets that start with "]", "z" or "Z" and brackets whose
// digits end at a character other than ",", "]" or the end hold no value. Returns 1 (logged) when
// the reply holds more or fewer than `count` values, or a value that is no register value.
// `count` is at most the size of the table.
int ScanRegisterBlock(std::string_view reply, int count, RegisterTable& table);

// Reads `count` registers from `start` into table entries 0 to count - 1 with one "13" command.
// Returns 1 when the exchange or the scan failed (already reported).
int ReadRegisterBlock(RegisterTable& table, unsigned start, int count);

// Reads every register into `table` by address, the ID into its one slot, and sets `usedCount`
// to kUsedRegisterCount. Returns 1 at the first failed block; earlier slots keep what was read.
int ReadRegisterTable(RegisterTable& table, int& usedCount);

// The "10" commands that set every writable register whose wanted text differs from the current
// one (character by character, so "c2" differs from "C2"), in ascending address order, the
// wanted text as typed; none when nothing differs.
std::vector<std::string> BuildRegisterWrites(const RegisterTable& current,
                                             const RegisterTable& wanted);

// Shows an error naming the first writable field that is empty or not hexadecimal; returns 1 then.
int CheckRegisterFields(const RegisterTable& fields);

// The editor's fields after Set Defaults.
RegisterTable DefaultRegisterFields();

// Read: the chip's registers into the fields that Read fills, then the status panel's "AGC on"
// and "Main channel AM" from register 0x00. Returns 1, with the fields untouched, when a read
// failed.
int ReadRegisters(RegisterTable& fields);

// Write: reads the chip and sends the writable fields that differ from it. Returns 1 when a
// field is invalid, a read failed or a write was refused (already reported).
int WriteRegisters(const RegisterTable& fields);

// Set Defaults: the fields take their defaults, then Write.
int SetRegisterDefaults(RegisterTable& fields);

}  // namespace corvex
