// The protocol modules a test program's "module" line may name, each with the handler that
// checks (execute 0) and performs (execute 1) the protocol's program lines.
#pragma once

#include <array>
#include <string_view>

#include "script/module_commands.h"

namespace corvex {

const std::array<ModuleEntry, 8>& ModuleTable();

// The row of ModuleTable() named `name` (exact, case-sensitive), kNoKeyword for a name that is no
// module (a word starting with '#' included). Shared by the loader, the runner and corvex-cli.
int FindModule(std::string_view name);

}  // namespace corvex
