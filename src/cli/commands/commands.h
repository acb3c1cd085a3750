// The commands of corvex-cli, one file each; command_table.cpp lists them.
#pragma once

#include "command.h"

namespace corvex::cli {

extern const Command kDetectCommand;
extern const Command kFindCommand;
extern const Command kSendCommand;
extern const Command kSendRawCommand;
extern const Command kModuleCommand;
extern const Command kPortsCommand;
extern const Command kRunCommand;
extern const Command kDigitestCommand;
extern const Command kNfcSendCommand;
extern const Command kNfcTargetCommand;
extern const Command kDecodeCommand;

}  // namespace corvex::cli
