// ISO 15693 lines of test programs: the module "15693" of the module table.
#pragma once

#include <string>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

// The words of its lines.
extern const ModuleVocabulary kVocabulary15693;

// A ModuleCommandHandler (see script/module_commands.h).
int Handle15693Command(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply);

}  // namespace corvex
