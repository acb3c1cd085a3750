// EPC lines of test programs: the module "EPC" of the module table.
#pragma once

#include <string>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

// The words of its lines.
extern const ModuleVocabulary kVocabularyEPC;

// A ModuleCommandHandler (see script/module_commands.h).
int HandleEPCCommand(int execute, std::string_view line, std::string_view fileName, int lineNumber,
                     std::string& reply);

// The line as it may be shown: in a line that sets the password, everything after the word
// "password" but blanks and commas becomes asterisks; any other line stays as it is.
std::string MaskEPCSecrets(std::string_view line);

}  // namespace corvex
