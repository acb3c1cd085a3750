#include "protocols/felica/script_commands.h"

#include <array>

#include "protocols/felica/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"

namespace corvex {
namespace {

// Indices 0 to 2 are command indices.
constexpr std::array<std::string_view, 5> kCommandKeywords = {"polling", "check", "update",
                                                              "set_protocol", "set"};
constexpr int kSetProtocolKeyword = 3;

enum ValueName : int { kMidValue, kSlotsValue, kSpeedValue, kPowerValue };
constexpr std::array<std::string_view, 4> kValueNames = {"MID", "number_of_slots", "speed",
                                                         "power"};
constexpr std::array<std::string_view, 2> kSpeedOptions = {"212", "424"};

int HandleSet(int execute, LineReader& reader) {
  std::string value;
  const int valueName = reader.ReadSet(kValueNames, value);
  if (valueName < 0) return 1;
  int power = 0;
  if (valueName == kPowerValue) {
    power = reader.Find(value, kPowerOptions, kInvalidPowerMessage);
    if (power < 0) return 1;
  } else if (valueName == kSpeedValue &&
             reader.Find(value, kSpeedOptions, kInvalidSpeedMessage) < 0) {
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
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.ReadCommand(kCommandKeywords);
  if (keyword == LineReader::kCommentLine) return 0;
  if (keyword < 0) return 1;
  if (keyword < felica::kCommandCount) {
    // The exchange's own outcome is the reply the program checks, not the line's result.
    if (execute != 0) SendFeliCaCommand(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocolFeliCa();
    return 0;
  }
  return HandleSet(execute, reader);
}

}  // namespace corvex
