#include "command_table.h"

#include <algorithm>
#include <array>

#include "commands/commands.h"

namespace corvex::cli {
namespace {

// A new command is one file under commands/ and one row here.
constexpr std::array<const Command*, 11> kCommandTable = {
    &kPortsCommand,   &kDetectCommand,    &kSendCommand,   &kSendRawCommand,
    &kModuleCommand,  &kFindCommand,      &kRunCommand,    &kDigitestCommand,
    &kNfcSendCommand, &kNfcTargetCommand, &kDecodeCommand,
};

}  // namespace

std::span<const Command* const> CommandTable() { return kCommandTable; }

const Command* FindCommand(std::string_view name) {
  const auto found = std::ranges::find(kCommandTable, name, &Command::name);
  return found == kCommandTable.end() ? nullptr : *found;
}

}  // namespace corvex::cli
