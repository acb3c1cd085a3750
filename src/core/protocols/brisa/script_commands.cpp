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

constexpr std::array<std::string_view, 2> kFlagNames = {"addressed", "info"};
constexpr std::array<int BrisaParams::*, 2> kFlagParameters = {&BrisaParams::addressed,
                                                               &BrisaParams::info};

constexpr std::array<std::string_view, 5> kValueNames = {"SID", "block_size", "block_number",
                                                         "data", "power"};
constexpr std::array<SetRule<BrisaParams>, 5> kValueRules = {{
    {.text = &BrisaParams::sid},
    {.text = &BrisaParams::blockSize},
    {.text = &BrisaParams::blockNumber},
    {.text = &BrisaParams::data},
    {.option = &BrisaParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};

int HandleFlag(int execute, LineReader& reader) {
  return HandleFlagLine(execute, reader, kFlagNames, kFlagParameters, ParamsBrisa());
}

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueNames, kValueRules, ParamsBrisa());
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

int HandleBrisaCommand(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &SendBrisaCommand,
                                           .setProtocol = &SetProtocolBrisa,
                                           .set = &HandleSet,
                                           .flag = &HandleFlag};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
