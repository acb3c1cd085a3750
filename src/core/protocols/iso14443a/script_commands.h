// ISO 14443A lines of test programs: the module "14443A" of the module table.
#pragma once

#include <string>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

// The words of its lines.
extern const ModuleVocabulary kVocabulary14443A;

// A ModuleCommandHandler (see script/module_commands.h).
int Handle14443ACommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply);

}  // namespace corvex
