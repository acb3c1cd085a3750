/*
 * Connects the EPC lines of a test program to the EPC request functions, and masks the password in
 * lines that are to be shown. The first six keywords follow epc::CommandIndex, and
 * HandleProtocolLine routes "set_protocol" and "set" lines to the set-up and to HandleSet. EPC has
 * no flags. MaskEPCSecrets reads only a line's first two words.
 */
#include "protocols/epc/script_commands.h"

#include <array>

#include "protocols/epc/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"
#include "script/tokens.h"

namespace corvex {
namespace {

// The command indices first, then set-up and parameters.
constexpr std::array<std::string_view, 8> kCommandKeywords = {
    "begin_round",       "complete_reset", "block_write",  "block_lock",
    "lock_whole_memory", "destroy",        "set_protocol", "set"};

// Masked wherever the log shows a line that sets it.
constexpr std::string_view kPasswordName = "password";

// The only values a "number_of_slots" line accepts; any other value reports kInvalidSlotsMessage.
constexpr std::array<std::string_view, 2> kSlotOptions = {"0", "4"};

constexpr std::array<SetRule<EpcParams>, 6> kValueRules = {{
    {.name = "EPC", .text = &EpcParams::epcId},
    {.name = "number_of_slots",
     .text = &EpcParams::numberOfSlots,
     .accepted = kSlotOptions,
     .invalidMessage = kInvalidSlotsMessage},
    {.name = kPasswordName, .text = &EpcParams::password},
    {.name = "block_number", .text = &EpcParams::blockNumber},
    {.name = "data", .text = &EpcParams::data},
    {.name = "power",
     .option = &EpcParams::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
constexpr auto kValueNames = NamesOf(kValueRules);

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, ParamsEPC());
}

}  // namespace

// The empty braces mean EPC offers no flag names.
constinit const ModuleVocabulary kVocabularyEPC = {kCommandKeywords, {}, kValueNames};

int HandleEPCCommand(int execute, std::string_view line, std::string_view fileName, int lineNumber,
                     std::string& reply) {
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &SendEPCCommand,
                                           .setProtocol = &SetProtocolEPC,
                                           .set = &HandleSet};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

// Works on a copy and leaves the original line unchanged.
std::string MaskEPCSecrets(std::string_view line) {
  std::string_view cursor = line;
  std::string word;
  std::string unused;
  int errors = 0;
  // The token call's error count and message text are thrown away; only its success matters here.
  const auto next = [&] { return NextToken(cursor, word, "", errors, "", 0, unused) == 0; };
  std::string masked(line);
  // Anything other than "set" followed by "password", including a line whose tokens cannot be
  // read, comes back unchanged.
  if (!next() || word != kSetKeyword || !next() || word != kPasswordName) {
    return masked;
  }
  // The cursor is the rest of the line, so the subtraction gives the offset just past the second
  // word. Example: "set password 123456" becomes "set password ******".
  for (std::size_t at = line.size() - cursor.size(); at < masked.size(); ++at) {
    if (!IsWordSeparator(masked[at])) masked[at] = '*';
  }
  return masked;
}

}  // namespace corvex
