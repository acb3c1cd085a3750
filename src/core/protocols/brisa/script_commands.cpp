/*
 * Connects the BRISA lines of a test program to the Brisa request functions. HandleProtocolLine
 * receives the keyword list together with callbacks for sending, set-up, "set" and "flag" lines.
 * The first seven keywords follow brisa::CommandIndex, so a keyword's position is the command
 * index passed to SendBrisaCommand. The "set" and "flag" handlers write the shared ParamsBrisa,
 * which later sends read.
 */
#include "protocols/brisa/script_commands.h"

#include <array>

#include "protocols/brisa/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 10> kCommandKeywords = {
    "SID_poll",   "get_version", "get_block",    "put_block", "put_block_lock",
    "lock_block", "quiet",       "set_protocol", "flag",      "set"};

// A "flag" line names one of these and writes its int member of ParamsBrisa.
constexpr std::array<FlagRule<BrisaParams>, 2> kFlagRules = {
    {{"addressed", &BrisaParams::addressed}, {"info", &BrisaParams::info}}};
// The flag names offered by the module's vocabulary, in rule order.
constexpr auto kFlagNames = NamesOf(kFlagRules);

// Text values are stored as given; "power" writes halfPower only for an entry of kPowerOptions and
// reports kInvalidPowerMessage otherwise.
constexpr std::array<SetRule<BrisaParams>, 5> kValueRules = {{
    {.name = "SID", .text = &BrisaParams::sid},
    {.name = "block_size", .text = &BrisaParams::blockSize},
    {.name = "block_number", .text = &BrisaParams::blockNumber},
    {.name = "data", .text = &BrisaParams::data},
    {.name = "power",
     .option = &BrisaParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
constexpr auto kValueNames = NamesOf(kValueRules);

// Bound to ParamsBrisa so that these lines edit the same parameters that SendBrisaCommand sends.
int HandleFlag(int execute, LineReader& reader) {
  return HandleFlagLine(execute, reader, kFlagRules, ParamsBrisa());
}

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, ParamsBrisa());
}

}  // namespace

// A program's common keywords come first, so a program never reaches the tag's Quiet.
constinit const ModuleVocabulary kVocabularyBrisa = {
    .keywords = kCommandKeywords,
    .flagNames = kFlagNames,
    .valueNames = kValueNames,
    .note =
        "quiet in a test program is the program's own quiet keyword; the tag's Quiet request is "
        "sent by corvex-cli module BRISA alone (corvex-cli module BRISA set_protocol quiet)"};

// Lines are passed on with their file name and line number, so that messages can point to them.
int HandleBrisaCommand(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  // Static and constexpr: the table is built once and shared by every call.
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &SendBrisaCommand,
                                           .setProtocol = &SetProtocolBrisa,
                                           .set = &HandleSet,
                                           .flag = &HandleFlag};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
