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

constexpr std::array<std::string_view, 2> kFlagNames = {"target", "pasive"};
constexpr std::array<int NfcParameterBlock::*, 2> kFlagParameters = {&NfcParameterBlock::target,
                                                                     &NfcParameterBlock::passive};

constexpr std::array<std::string_view, 13> kValueNames = {
    "speed",          "CID",          "DID",  "NAD",       "send_bit_rate", "receive_bit_rate",
    "buffer_len",     "general_byte", "data", "file_name", "dir_name",      "UID",
    "number_of_slots"};
constexpr std::array<std::string_view, 3> kSpeedOptions = {"106", "212", "424"};
constexpr std::array<SetRule<NfcParameterBlock>, 13> kValueRules = {{
    {.option = &NfcParameterBlock::speed,
     .accepted = kSpeedOptions,
     .invalidMessage = kInvalidSpeedMessage},
    {.text = &NfcParameterBlock::cid},
    {.text = &NfcParameterBlock::did},
    {.text = &NfcParameterBlock::nad},
    {.text = &NfcParameterBlock::sendBitRate},
    {.text = &NfcParameterBlock::receiveBitRate},
    {.text = &NfcParameterBlock::bufferLength},
    {.text = &NfcParameterBlock::generalByte},
    {.text = &NfcParameterBlock::data},
    {.text = &NfcParameterBlock::fileName},
    // Also where the receiver puts the files it takes.
    {.text = &NfcParameterBlock::folderName},
    {.text = &NfcParameterBlock::uid},
    {.text = &NfcParameterBlock::numberOfSlots},
}};

int HandleFlag(int execute, LineReader& reader) {
  return HandleFlagLine(execute, reader, kFlagNames, kFlagParameters, NfcParams());
}

int HandleSet(int execute, LineReader& reader) {
  return HandleSetLine(execute, reader, kValueNames, kValueRules, NfcParams());
}

void Generate(std::string& /*reply*/) { GenerateCid(); }

// The program checks the status the reply holds; the page's indicators are not its concern.
void SendFile(std::string& reply) {
  NfcTransferView quiet;
  if (SendNfcFile(NfcParams().fileName, quiet, reply) == 9) {
    ShowError(std::string(nfc::kCanNotOpenMessage) + NfcParams().fileName);
  }
}

constexpr std::array<ModuleAction, 2> kActions = {&Generate, &SendFile};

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
