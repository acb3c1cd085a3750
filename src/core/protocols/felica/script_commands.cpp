/*
 * Connects the FeliCa words of test-program lines to the request module. HandleFeliCaCommand hands
 * each line to HandleProtocolLine together with the keyword list, the send function, the set-up
 * function and the set handler. A "set" line writes into the same FeliCaParams that
 * SendFeliCaCommand reads.
 */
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

// The speed rule accepts only these two texts; MID and number_of_slots have no list and take any
// text.
constexpr std::array<std::string_view, 2> kSpeedOptions = {"212", "424"};
constexpr std::array<SetRule<FeliCaParams>, 4> kValueRules = {{
    {.name = "MID", .text = &FeliCaParams::mid},
    {.name = "number_of_slots", .text = &FeliCaParams::numberOfSlots},
    {.name = "speed",
     .text = &FeliCaParams::speed,
     .accepted = kSpeedOptions,
     .invalidMessage = kInvalidSpeedMessage},
    {.name = "power",
     .option = &FeliCaParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
// The names come from the rules, so the vocabulary always lists exactly the settable values.
constexpr auto kValueNames = NamesOf(kValueRules);

// Writes into ParamsFeliCa(), so a value set by a program stays for later sends until it is
// overwritten.
int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, ParamsFeliCa());
}

}  // namespace

// FeliCa lines have no flag words, only the keywords and the value names.
constinit const ModuleVocabulary kVocabularyFeliCa = {kCommandKeywords, {}, kValueNames};

int HandleFeliCaCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  // Keyword positions 0 to 2 must stay in Command enum order, since they stand for the command
  // indices passed to send.
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &SendFeliCaCommand,
                                           .setProtocol = &SetProtocolFeliCa,
                                           .set = &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
