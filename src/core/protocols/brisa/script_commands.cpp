#include "protocols/brisa/script_commands.h"

#include <array>

#include "protocols/brisa/requests.h"
#include "script/line_reader.h"
#include "script/module_table.h"

namespace corvex {
namespace {

// Indices 0 to 6 are command indices.
constexpr std::array<std::string_view, 10> kCommandKeywords = {
    "SID_poll",   "get_version", "get_block",    "put_block", "put_block_lock",
    "lock_block", "quiet",       "set_protocol", "flag",      "set"};
constexpr int kLastCommandKeyword = brisa::kQuiet;
constexpr int kSetProtocolKeyword = 7;
constexpr int kFlagKeyword = 8;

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

}  // namespace

constinit const ModuleVocabulary kVocabularyBrisa = {kCommandKeywords, kFlagNames, kValueNames};

int HandleBrisaCommand(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.Command(kCommandKeywords);
  if (keyword == kCommentWord) return 0;
  if (keyword < 0) return 1;

  if (keyword <= kLastCommandKeyword) {
    if (execute != 0) SendBrisaCommand(keyword, reply);
    return 0;
  }
  if (keyword == kSetProtocolKeyword) {
    if (execute != 0) SetProtocolBrisa();
    return 0;
  }
  if (keyword == kFlagKeyword) {
    return HandleFlagLine(execute, reader, kFlagNames, kFlagParameters, ParamsBrisa());
  }
  return HandleSetLine(execute, reader, kValueNames, kValueRules, ParamsBrisa());
}

}  // namespace corvex
