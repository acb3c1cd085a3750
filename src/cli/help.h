// The help texts of corvex-cli, made from the command table and the option tables, so that the
// usage lines and option lists name every option there is and no line is wider than the
// terminal's customary 80 columns.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "arguments.h"
#include "command.h"

namespace corvex::cli {

inline constexpr std::size_t kHelpWidth = 80;

// "usage: corvex-cli [OPTION...] COMMAND [ARGUMENT...]"
std::string ProgramUsage();

// The command's usage line: its name, its operands and every option of its table, wrapped.
std::string CommandUsage(const Command& command);

// What `corvex-cli --help` prints: the usage, the commands and the program's options.
std::string ProgramHelp(std::span<const OptionSpec> programOptions);

// What `corvex-cli NAME --help` prints.
std::string CommandHelp(const Command& command);

// The options of `options` as an option list: one row each, "-h, --help" or "--name VALUE",
// then its description in a column of its own.
std::string OptionList(std::span<const OptionSpec> options);

}  // namespace corvex::cli
