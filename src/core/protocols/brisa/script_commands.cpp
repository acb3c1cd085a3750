#include "protocols/brisa/script_commands.h"

#include <array>

#include "protocols/brisa/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"

namespace corvex {
namespace {

// Indices 0 to 6 are command indices.
constexpr std::array<std::string_view, 10> kCommandKeywords = {
    "SID_poll",   "get_version", "get_block",    "put_block", "put_block_lock",
    "lock_block", "quiet",       "set_protocol", "flag",      "set"};
constexpr int kLastCommandKeyword = brisa::kQuiet;
constexpr int kSetProtocolKeyword = 7;
constexpr int kFlagKeyword = 8;

enum FlagName : int { kAddressedFlag = 0, kInfoFlag = 1 };
constexpr std::array<std::string_view, 2> kFlagNames = {"addressed", "info"};

enum ValueName : int {
  kSidValue = 0,
  kBlockSizeValue = 1,
  kBlockNumberValue = 2,
  kDataValue = 3,
  kPowerValue = 4,
};
constexpr std::array<std::string_view, 5> kValueNames = {"SID", "block_size", "block_number",
                                                         "data", "power"};

int HandleFlag(int execute, LineReader& reader) {
  const auto operands = reader.FlagLine(kFlagNames);
  if (!operands) return 1;
  if (execute == 0) return 0;
  BrisaParams& params = ParamsBrisa();
  (operands->flag == kAddressedFlag ? params.addressed : params.info) = operands->value;
  return 0;
}

int HandleSet(int execute, LineReader& reader) {
  const auto operands = reader.SetLine(kValueNames);
  if (!operands) return 1;
  const int power = operands->name == kPowerValue
                        ? reader.Find(operands->value, kPowerOptions, kInvalidPowerMessage)
                        : 0;
  if (power < 0) return 1;
  if (execute == 0) return 0;

  BrisaParams& params = ParamsBrisa();
  switch (operands->name) {
    case kSidValue:
      params.sid = operands->value;
      break;
    case kBlockSizeValue:
      params.blockSize = operands->value;
      break;
    case kBlockNumberValue:
      params.blockNumber = operands->value;
      break;
    case kDataValue:
      params.data = operands->value;
      break;
    default:
      params.halfPower = power;
      break;
  }
  return 0;
}

}  // namespace

int HandleBrisaCommand(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.Command(kCommandKeywords);
  if (keyword == kCommentWord) return 0;
  if (keyword < 0) return 1;

  if (keyword <= kLastCommandKeyword) {
    if (execute != 0) SendBrisaCommand(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocolBrisa();
    return 0;
  }
  if (keyword == kFlagKeyword) return HandleFlag(execute, reader);
  return HandleSet(execute, reader);
}

}  // namespace corvex
