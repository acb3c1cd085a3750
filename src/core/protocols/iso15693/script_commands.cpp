#include "protocols/iso15693/script_commands.h"

#include <array>

#include "protocols/iso15693/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"
#include "script/tokens.h"

namespace corvex {
namespace {

// Indices 0 to 14 are command indices; the custom commands have no keyword.
constexpr std::array<std::string_view, 18> kCommandKeywords = {"inventory",
                                                               "read_single_block",
                                                               "write_single_block",
                                                               "lock_block",
                                                               "read_multiple_blocks",
                                                               "write_multiple_blocks",
                                                               "stay_quiet",
                                                               "select",
                                                               "reset_to_ready",
                                                               "write_AFI",
                                                               "lock_AFI",
                                                               "write_DSFID",
                                                               "lock_DSFID",
                                                               "get_system_info",
                                                               "get_multi_blk_sel_status",
                                                               "set_protocol",
                                                               "flag",
                                                               "set"};
constexpr int kLastCommandKeyword = kGetMultipleBlockSecurityStatus15693;
constexpr int kSetProtocolKeyword = 15;
constexpr int kFlagKeyword = 16;

constexpr std::array<std::string_view, 7> kFlagNames = {
    "double_sub_carrier", "high_data_rate", "select", "address", "option",
    "AFI_is_present",     "one_slot"};

constexpr std::array<std::string_view, 2> kFlagValues = {"0", "1"};

enum ValueName : int {
  kUidValue = 0,
  kFirstBlockValue = 1,
  kNumberOfBlocksValue = 2,
  kDataValue = 3,
  kDsfidValue = 4,
  kAfiValue = 5,
  kDataCodingValue = 6,
  kPowerValue = 7,
};
constexpr std::array<std::string_view, 8> kValueNames = {
    "UID", "first_block", "number_of_blocks", "data", "DSFID", "AFI", "data_coding_mode", "power"};

// Positions are the coding indices of SetProtocol15693.
constexpr std::array<std::string_view, 2> kDataCodingNames = {"4", "256"};

// The parameter a flag name sets; several names share one request flag bit.
int& FlagParameter(Iso15693Params& params, int flag) {
  switch (flag) {
    case 0:
      return params.doubleSubCarrier;
    case 1:
      return params.highDataRate;
    case 2:
    case 5:
      return params.selectOrAfi;
    case 3:
    case 6:
      return params.addressedOrOneSlot;
    default:
      return params.option;
  }
}

int HandleFlag(int execute, LineReader& reader) {
  std::string name;
  std::string value;
  if (!reader.Next(name, "flag")) return 1;
  const int flag = reader.Find(name, kFlagNames, kInvalidFlagMessage);
  if (flag < 0) return 1;
  if (!reader.Next(value, "flag value")) return 1;
  const int flagValue = reader.Find(value, kFlagValues, kInvalidFlagValueMessage);
  if (flagValue < 0) return 1;
  if (execute != 0) FlagParameter(Params15693(), flag) = flagValue;
  return 0;
}

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  int power = 0;
  const int valueName = reader.ReadSet(kValueNames, value, power);
  if (valueName < 0) return 1;
  if (valueName == kDataCodingValue &&
      reader.Find(value, kDataCodingNames, kInvalidCodingMessage) < 0) {
    return 1;
  }
  if (execute == 0) return 0;

  Iso15693Params& params = Params15693();
  switch (valueName) {
    case kUidValue:
      params.uid = value;
      break;
    case kFirstBlockValue:
      params.firstBlock = value;
      break;
    case kNumberOfBlocksValue:
      params.numberOfBlocks = value;
      break;
    case kDataValue:
      params.data = value;
      break;
    case kDsfidValue:
      params.dsfid = value;
      break;
    case kAfiValue:
      params.afi = value;
      break;
    case kDataCodingValue:
      params.dataCodingMode = value;
      break;
    default:
      params.halfPower = power;
      break;
  }
  return 0;
}

}  // namespace

int Handle15693Command(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.ReadCommand(kCommandKeywords);
  if (keyword == LineReader::kCommentLine) return 0;
  if (keyword < 0) return 1;

  if (keyword <= kLastCommandKeyword) {
    Params15693().inventory = keyword == kInventory15693 ? 1 : 0;
    if (execute != 0) Send15693Command(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocol15693(FindKeyword(Params15693().dataCodingMode, kDataCodingNames));
    return 0;
  }
  if (keyword == kFlagKeyword) return HandleFlag(execute, reader);
  return HandleSet(execute, reader);
}

}  // namespace corvex
