// Brisa lines of test programs: the module "BRISA" of the module table.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// A ModuleCommandHandler (see script/module_table.h).
int HandleBrisaCommand(int execute, std::string_view line, std::string_view fileName,
                       int lineNumber, std::string& reply);

}  // namespace corvex
