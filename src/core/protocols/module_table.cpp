#include "protocols/module_table.h"

#include "protocols/brisa/script_commands.h"
#include "protocols/epc/script_commands.h"
#include "protocols/felica/script_commands.h"
#include "protocols/iso14443a/script_commands.h"
#include "protocols/iso14443b/script_commands.h"
#include "protocols/iso15693/script_commands.h"
#include "protocols/nfc/script_commands.h"
#include "script/tokens.h"

namespace corvex {
namespace {

// The names on their own, so that a "module" line's operand is looked up like any keyword.
constexpr std::array<std::string_view, 8> kModuleNames = {"15693", "14443A", "14443B", "SR176",
                                                          "BRISA", "FELICA", "EPC",    "NFC"};

// A row without a handler is still a module a program may select: its protocol lines are then
// rejected at load time and skipped at run time.
constexpr std::array<ModuleEntry, 8> kModuleTable = {{
    {kModuleNames[0], &Handle15693Command, &kVocabulary15693},
    {kModuleNames[1], &Handle14443ACommand, &kVocabulary14443A},
    {kModuleNames[2], &Handle14443BCommand, &kVocabulary14443B},
    {kModuleNames[3], nullptr},
    {kModuleNames[4], &HandleBrisaCommand, &kVocabularyBrisa},
    {kModuleNames[5], &HandleFeliCaCommand, &kVocabularyFeliCa},
    {kModuleNames[6], &HandleEPCCommand, &kVocabularyEPC, &MaskEPCSecrets},
    {kModuleNames[7], &HandleNfcCommand, &kVocabularyNfc},
}};

}  // namespace

const std::array<ModuleEntry, 8>& ModuleTable() { return kModuleTable; }

int FindModule(std::string_view name) {
  const int index = FindKeyword(name, kModuleNames);
  return index < 0 ? kNoKeyword : index;
}

}  // namespace corvex
