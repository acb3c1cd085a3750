// ISO 14443B lines of test programs: the module "14443B" of the module table.
#pragma once

#include <string>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

// The words of its lines.
extern const ModuleVocabulary kVocabulary14443B;

// A ModuleCommandHandler (see script/module_commands.h). "attrib" sends ATTRIB as the page does,
// with the Max Frame and Protocol Type the page last copied in.
int Handle14443BCommand(int execute, std::string_view line, std::string_view fileName,
                        int lineNumber, std::string& reply);

}  // namespace corvex
