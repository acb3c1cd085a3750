#include "protocols/nfc/script_commands.h"

#include <array>

#include "log/log.h"
#include "protocols/nfc/replies.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/transfer.h"
#include "script/line_reader.h"
#include "script/module_commands.h"
#include "script/protocol_lines.h"

namespace corvex {
namespace {

// The request indices first, then set-up, the module's own commands and parameters.
constexpr std::array<std::string_view, 14> kCommandKeywords = {
    "SDD",      "select",  "polling",      "attribute",    "wake_up",   "param_sel", "data_exch",
    "deselect", "release", "set_protocol", "generate_CID", "send_file", "flag",      "set"};
// A command keyword's index is the request it sends: each request's row names its keyword.
static_assert(kCommandKeywords[nfc::kSdd] == "SDD" && kCommandKeywords[nfc::kSelect] == "select" &&
              kCommandKeywords[nfc::kPolling] == "polling" &&
              kCommandKeywords[nfc::kAttribute] == "attribute" &&
              kCommandKeywords[nfc::kWakeUp] == "wake_up" &&
              kCommandKeywords[nfc::kParameterSelection] == "param_sel" &&
              kCommandKeywords[nfc::kDataExchange] == "data_exch" &&
              kCommandKeywords[nfc::kDeselect] == "deselect" &&
              kCommandKeywords[nfc::kRelease] == "release" &&
              kCommandKeywords[nfc::kRelease + 1] == kSetProtocolKeyword);

constexpr std::array<FlagRule<NfcParameterBlock>, 2> kFlagRules = {
    {{"target", &NfcParameterBlock::target}, {"pasive", &NfcParameterBlock::passive}}};
constexpr auto kFlagNames = NamesOf(kFlagRules);

constexpr std::array<std::string_view, 3> kSpeedOptions = {"106", "212", "424"};
constexpr std::array<SetRule<NfcParameterBlock>, 13> kValueRules = {{
    {.name = "speed",
     .option = &NfcParameterBlock::speed,
     .accepted = kSpeedOptions,
     .invalidMessage = kInvalidSpeedMessage},
    {.name = "CID", .text = &NfcParameterBlock::cid},
    {.name = "DID", .text = &NfcParameterBlock::did},
    {.name = "NAD", .text = &NfcParameterBlock::nad},
    {.name = "send_bit_rate", .text = &NfcParameterBlock::sendBitRate},
    {.name = "receive_bit_rate", .text = &NfcParameterBlock::receiveBitRate},
    {.name = "buffer_len", .text = &NfcParameterBlock::bufferLength},
    {.name = "general_byte", .text = &NfcParameterBlock::generalByte},
    {.name = "data", .text = &NfcParameterBlock::data},
    {.name = "file_name", .text = &NfcParameterBlock::fileName},
    // Also where the receiver puts the files it takes.
    {.name = "dir_name", .text = &NfcParameterBlock::folderName},
    {.name = "UID", .text = &NfcParameterBlock::uid},
    {.name = "number_of_slots", .text = &NfcParameterBlock::numberOfSlots},
}};
constexpr auto kValueNames = NamesOf(kValueRules);

int HandleFlag(int execute, LineReader& reader) {
  return HandleFlagLine(execute, reader, kFlagRules, NfcParams());
}

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueRules, NfcParams());
}

void Generate(std::string& /*reply*/) { GenerateCid(); }

// The program checks the status the reply holds; the page's indicators are not its concern.
void SendFile(std::string& reply) {
  NfcTransferView quiet;
  if (SendNfcFile(NfcParams().fileName, quiet, reply) == kNfcFileNotOpened) {
    ShowError(std::string(nfc::kCanNotOpenMessage) + NfcParams().fileName);
  }
}

constexpr std::array<ModuleAction, 2> kActions = {
    {{"generate_CID", &Generate}, {"send_file", &SendFile}}};

// As on the page, the targets an SDD or Polling line found become the ones a "select" line can
// name (set UID), and a Select's answer is noted; the reply stays as the board gave it.
int ExchangeAndNoteTargets(int index, std::string& reply) {
  const int result = NfcExchange(index, reply);
  if (result == 0 && (index == nfc::kSdd || index == nfc::kSelect || index == nfc::kPolling)) {
    ParseNfcUidReply(index, reply);
  }
  return result;
}

}  // namespace

constinit const ModuleVocabulary kVocabularyNfc = {kCommandKeywords, kFlagNames, kValueNames};

int HandleNfcCommand(int execute, std::string_view line, std::string_view fileName, int lineNumber,
                     std::string& reply) {
  static constexpr ProtocolLines kLines = {.keywords = kCommandKeywords,
                                           .send = &ExchangeAndNoteTargets,
                                           .setProtocol = &SetNfcProtocol,
                                           .set = &HandleSet,
                                           .flag = &HandleFlag,
                                           .actions = kActions};
  return HandleProtocolLine(kLines, execute, line, fileName, lineNumber, reply);
}

}  // namespace corvex
