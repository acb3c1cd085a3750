#include "protocols/felica/script_commands.h"

#include <array>

#include "protocols/felica/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 5> kCommandKeywords = {"polling", "check", "update",
                                                              "set_protocol", "set"};

enum ValueName : int { kMidValue, kSlotsValue, kSpeedValue, kPowerValue };
constexpr std::array<std::string_view, 4> kValueNames = {"MID", "number_of_slots", "speed",
                                                         "power"};
constexpr std::array<std::string_view, 2> kSpeedOptions = {"212", "424"};

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  int power = 0;
  const int valueName = reader.ReadSet(kValueNames, value, power);
  if (valueName < 0) return 1;
  if (valueName == kSpeedValue && reader.Find(value, kSpeedOptions, kInvalidSpeedMessage) < 0) {
    return 1;
  }
  if (execute == 0) return 0;

  FeliCaParams& params = ParamsFeliCa();
  switch (valueName) {
    case kMidValue:
      params.mid = value;
      break;
    case kSlotsValue:
      params.numberOfSlots = value;
      break;
    case kSpeedValue:
      params.speed = value;
      break;
    default:
      params.halfPower = power;
      break;
  }
  return 0;
}

}  // namespace

int HandleFeliCaCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  static constexpr ProtocolLines kLines = {kCommandKeywords, &SendFeliCaCommand, &SetProtocolFeliCa,
                                           &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
