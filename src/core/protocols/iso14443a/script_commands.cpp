/*
 * Connects the ISO 14443A words of test-program lines to the request module. HandleProtocolLine
 * receives each line together with the keywords and the send, set-up and set functions. Values
 * given with "set" go into the same Iso14443AParams that Send14443ACommand builds from, so one
 * line's settings carry over to the next command.
 */
#include "protocols/iso14443a/script_commands.h"

#include <array>

#include "protocols/iso14443a/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 8> kCommandKeywords = {
    "anticollision", "select", "HLTA", "deselect", "RATS", "PPS", "set_protocol", "set"};

// Each text is stored exactly as written; UID has to be a display form, because that is what
// Select looks up.
constexpr std::array<SetRule<Iso14443AParams>, 6> kValueRules = {{
    {.name = "UID", .text = &Iso14443AParams::uid},
    {.name = "FSDI", .text = &Iso14443AParams::fsdi},
    {.name = "CID", .text = &Iso14443AParams::cid},
    {.name = "DR", .text = &Iso14443AParams::dr},
    {.name = "DS", .text = &Iso14443AParams::ds},
    {.name = "power",
     .option = &Iso14443AParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
// Taken from the rules, so the vocabulary and the set handler always know the same six names.
constexpr auto kValueNames = NamesOf(kValueRules);

// Writes into Params14443A(), so the values stay for later lines of the program and for the page.
int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, Params14443A());
}

}  // namespace

// A program's Anticollision does not fill the page's UID table, which alone leads from a UID
// to what Select sends.
constinit const ModuleVocabulary kVocabulary14443A = {
    .keywords = kCommandKeywords,
    .flagNames = {},
    .valueNames = kValueNames,
    .note =
        "select finds only a UID that the window's 14443A page listed with its Anticollision, so "
        "outside the window it ends in \"Send aborted\"; send A2 and the card's group as "
        "anticollision answered it instead (send A204A1B29FC3D4E5F604)"};

int Handle14443ACommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply) {
  // Keyword positions 0 to 5 must keep the Command enum order, because they stand for the indices
  // passed to Send14443ACommand.
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &Send14443ACommand,
                                           .setProtocol = &SetProtocol14443A,
                                           .set = &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
