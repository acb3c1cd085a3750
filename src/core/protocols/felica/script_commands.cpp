#include "protocols/felica/script_commands.h"

#include <array>

#include "protocols/felica/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 5> kCommandKeywords = {"polling", "check", "update",
                                                              "set_protocol", "set"};

constexpr std::array<std::string_view, 4> kValueNames = {"MID", "number_of_slots", "speed",
                                                         "power"};
constexpr std::array<std::string_view, 2> kSpeedOptions = {"212", "424"};
constexpr std::array<SetRule<FeliCaParams>, 4> kValueRules = {{
    {.text = &FeliCaParams::mid},
    {.text = &FeliCaParams::numberOfSlots},
    {.text = &FeliCaParams::speed,
     .accepted = kSpeedOptions,
     .invalidMessage = kInvalidSpeedMessage},
    {.option = &FeliCaParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueNames, kValueRules, ParamsFeliCa());
}

}  // namespace

constinit const ModuleVocabulary kVocabularyFeliCa = {kCommandKeywords, {}, kValueNames};

int HandleFeliCaCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &SendFeliCaCommand,
                                           .setProtocol = &SetProtocolFeliCa,
                                           .set = &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
