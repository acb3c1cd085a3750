#include "protocols/iso14443a/script_commands.h"

#include <array>

#include "protocols/iso14443a/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 8> kCommandKeywords = {
    "anticollision", "select", "HLTA", "deselect", "RATS", "PPS", "set_protocol", "set"};

enum ValueName : int { kUidValue, kFsdiValue, kCidValue, kDrValue, kDsValue, kPowerValue };
constexpr std::array<std::string_view, 6> kValueNames = {"UID", "FSDI", "CID", "DR", "DS", "power"};

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  int power = 0;
  const int valueName = reader.ReadSet(kValueNames, value, power);
  if (valueName < 0) return 1;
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
  static constexpr ProtocolLines kLines = {kCommandKeywords, &Send14443ACommand, &SetProtocol14443A,
                                           &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
