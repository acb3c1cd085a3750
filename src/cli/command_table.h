// Every command of corvex-cli, in the order the program's help lists them.
#pragma once

#include <span>
#include <string_view>

#include "command.h"

namespace corvex::cli {

std::span<const Command* const> CommandTable();

// The command named `name`; nullptr when there is none.
const Command* FindCommand(std::string_view name);

}  // namespace corvex::cli
