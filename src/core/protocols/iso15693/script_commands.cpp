/*
 * Connects ISO 15693 program lines to the shared protocol-line handling: keyword, flag and value
 * tables describe the words, and Handle15693Command passes a ProtocolLines record with this
 * module's callbacks to HandleProtocolLine. Every callback reads or writes the one Iso15693Params
 * of Params15693(), so "flag" and "set" lines change what later commands and set_protocol use.
 * ChooseCommand sets the inventory flag for each command line it is handed, whether the line is
 * only checked or also run.
 */
#include "protocols/iso15693/script_commands.h"

#include <array>

#include "protocols/iso15693/requests.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"
#include "script/tokens.h"

namespace corvex {
namespace {

// The command indices first (the custom commands have no keyword), then set-up and parameters.
constexpr std::array<std::string_view, 18> kCommandKeywords = {"inventory",
                                                               "read_single_block",
                                                               "write_single_block",
                                                               "lock_block",
                                                               "read_multiple_blocks",
                                                               "write_multiple_blocks",
                                                               "stay_quiet",
                                                               "select",
                                                               "reset_to_ready",
                                                               "write_AFI",
                                                               "lock_AFI",
                                                               "write_DSFID",
                                                               "lock_DSFID",
                                                               "get_system_info",
                                                               "get_multi_blk_sel_status",
                                                               "set_protocol",
                                                               "flag",
                                                               "set"};

// Several names share one request flag.
constexpr std::array<FlagRule<Iso15693Params>, 7> kFlagRules = {
    {{"double_sub_carrier", &Iso15693Params::doubleSubCarrier},
     {"high_data_rate", &Iso15693Params::highDataRate},
     {"select", &Iso15693Params::selectOrAfi},
     {"address", &Iso15693Params::addressedOrOneSlot},
     {"option", &Iso15693Params::option},
     {"AFI_is_present", &Iso15693Params::selectOrAfi},
     {"one_slot", &Iso15693Params::addressedOrOneSlot}}};
// The flag words of the vocabulary are taken from kFlagRules itself, so a rule added there needs
// no second list; both names of a shared flag stay separate words.
constexpr auto kFlagNames = NamesOf(kFlagRules);

// Positions are the coding indices of SetProtocol15693.
constexpr std::array<std::string_view, 2> kDataCodingNames = {"4", "256"};

// Text rules keep the operand in a string member; data_coding_mode and power accept only their
// listed words and give their own message for any other, and power goes into the int halfPower.
constexpr std::array<SetRule<Iso15693Params>, 8> kValueRules = {{
    {.name = "UID", .text = &Iso15693Params::uid},
    {.name = "first_block", .text = &Iso15693Params::firstBlock},
    {.name = "number_of_blocks", .text = &Iso15693Params::numberOfBlocks},
    {.name = "data", .text = &Iso15693Params::data},
    {.name = "DSFID", .text = &Iso15693Params::dsfid},
    {.name = "AFI", .text = &Iso15693Params::afi},
    {.name = "data_coding_mode",
     .text = &Iso15693Params::dataCodingMode,
     .accepted = kDataCodingNames,
     .invalidMessage = kInvalidCodingMessage},
    {.name = "power",
     .option = &Iso15693Params::halfPower,
     .accepted = kPowerOptions,
     .invalidMessage = kInvalidPowerMessage},
}};
// As with the flags, the value words of the vocabulary come straight from kValueRules.
constexpr auto kValueNames = NamesOf(kValueRules);

// The inventory flag follows the command a line names, even when the line is only checked.
void ChooseCommand(int index) { Params15693().inventory = index == kInventory15693 ? 1 : 0; }

int SetProtocol() {
  // The coding index is the word's position in kDataCodingNames: "4" gives 0 (1 out of 4), "256"
  // gives 1 (1 out of 256).
  return SetProtocol15693(FindKeyword(Params15693().dataCodingMode, kDataCodingNames));
}

// The execute value is passed through unchanged, so a checked line reports errors the same way a
// run line does.
int HandleFlag(int execute, LineReader& reader) {
  return HandleFlagLine(execute, reader, kFlagRules, Params15693());
}

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, Params15693());
}

}  // namespace

// constinit makes this constant-initialised, so the module table may refer to it during static
// initialisation whatever the order of translation units.
constinit const ModuleVocabulary kVocabulary15693 = {kCommandKeywords, kFlagNames, kValueNames};

int Handle15693Command(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply) {
  // Keyword positions 0 to 14 equal the Command15693Index values, so a command word's position can
  // serve as the index for Send15693Command; the two custom commands have no word, so positions 15
  // to 17 hold set_protocol, flag and set.
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &Send15693Command,
                                           .setProtocol = &SetProtocol,
                                           .set = &HandleSet,
                                           .flag = &HandleFlag,
                                           .chooseCommand = &ChooseCommand};
  // The handler's result is HandleProtocolLine's, unchanged.
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
