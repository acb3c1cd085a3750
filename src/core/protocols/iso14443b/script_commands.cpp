/*
 * Lets test programs drive the ISO 14443B module: HandleProtocolLine matches a line against the
 * six keywords and calls Send14443BCommand, SetProtocol14443B or HandleSet. A "set" line writes
 * through kValueRules straight into Params14443B, the same parameters the page copies into before
 * its commands, so a program's later commands use whatever either side stored last.
 */
#include "protocols/iso14443b/script_commands.h"

#include <array>

#include "protocols/iso14443b/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 6> kCommandKeywords = {"request", "wake_up",      "attrib",
                                                              "halt",    "set_protocol", "set"};

// The ATTRIB parameters of two bits take one digit; EOF and SOF take anything but "0" as set.
constexpr std::size_t kOneDigit = 1;
// Max Frame and Protocol Type have no rule, so a program's ATTRIB uses the page's values; power is
// checked against kPowerOptions, with kInvalidPowerMessage as its message.
constexpr std::array<SetRule<Iso14443BParams>, 9> kValueRules = {{
    {.name = "PUPI", .text = &Iso14443BParams::pupi},
    {.name = "TR0", .text = &Iso14443BParams::tr0, .keptLength = kOneDigit},
    {.name = "TR1", .text = &Iso14443BParams::tr1, .keptLength = kOneDigit},
    {.name = "EOF", .option = &Iso14443BParams::eof},
    {.name = "SOF", .option = &Iso14443BParams::sof},
    {.name = "PCD2PICC", .text = &Iso14443BParams::pcdToPicc, .keptLength = kOneDigit},
    {.name = "PICC2PCD", .text = &Iso14443BParams::piccToPcd, .keptLength = kOneDigit},
    {.name = "CID", .text = &Iso14443BParams::cid},
    {.name = "power",
     .option = &Iso14443BParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
// The vocabulary's value names come from the same rules HandleSet applies, so the two lists stay
// in step.
constexpr auto kValueNames = NamesOf(kValueRules);

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, Params14443B());
}

}  // namespace

constinit const ModuleVocabulary kVocabulary14443B = {kCommandKeywords, {}, kValueNames};

int Handle14443BCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  // Static, so the table is built once; the position of each of the first four keywords is the
  // Command index Send14443BCommand receives.
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &Send14443BCommand,
                                           .setProtocol = &SetProtocol14443B,
                                           .set = &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
