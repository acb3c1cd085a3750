// NFC peer-to-peer lines of test programs: the module "NFC" of the module table.
#pragma once

#include <string>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

// The words of its lines.
extern const ModuleVocabulary kVocabularyNfc;

// A ModuleCommandHandler (see script/module_commands.h).
int HandleNfcCommand(int execute, std::string_view line, std::string_view fileName, int lineNumber,
                     std::string& reply);

}  // namespace corvex
