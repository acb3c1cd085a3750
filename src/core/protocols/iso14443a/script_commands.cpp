#include "protocols/iso14443a/script_commands.h"

#include <array>

#include "protocols/iso14443a/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"

namespace corvex {
namespace {

// Indices 0 to 5 are command indices.
constexpr std::array<std::string_view, 8> kCommandKeywords = {
    "anticollision", "select", "HLTA", "deselect", "RATS", "PPS", "set_protocol", "set"};
constexpr int kSetProtocolKeyword = 6;

enum ValueName : int { kUidValue, kFsdiValue, kCidValue, kDrValue, kDsValue, kPowerValue };
constexpr std::array<std::string_view, 6> kValueNames = {"UID", "FSDI", "CID", "DR", "DS", "power"};

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  const int valueName = reader.ReadSet(kValueNames, value);
  if (valueName < 0) return 1;
  int power = 0;
  if (valueName == kPowerValue) {
    power = reader.Find(value, kPowerOptions, kInvalidPowerMessage);
    if (power < 0) return 1;
  }
  if (execute == 0) return 0;

  Iso14443AParams& params = Params14443A();
  switch (valueName) {
    case kUidValue:
      params.uid = value;
      break;
    case kFsdiValue:
      params.fsdi = value;
      break;
    case kCidValue:
      params.cid = value;
      break;
    case kDrValue:
      params.dr = value;
      break;
    case kDsValue:
      params.ds = value;
      break;
    default:
      params.halfPower = power;
      break;
  }
  return 0;
}

}  // namespace

int Handle14443ACommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.ReadCommand(kCommandKeywords);
  if (keyword == LineReader::kCommentLine) return 0;
  if (keyword < 0) return 1;
  if (keyword < iso14443a::kCommandCount) {
    // The exchange's own outcome is the reply the program checks, not the line's result.
    if (execute != 0) Send14443ACommand(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocol14443A();
    return 0;
  }
  return HandleSet(execute, reader);
}

}  // namespace corvex
