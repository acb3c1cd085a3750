// The shape every protocol module's test-program lines share: a command keyword sends the
// command of its index, "set_protocol" sets the protocol up, "flag" (where the module has flags)
// and "set" change its parameters. A module describes itself once; HandleProtocolLine reads its
// lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "script/line_reader.h"
#include "script/tokens.h"

namespace corvex {

// A command of its own that a module's line runs by its keyword alone, leaving what it has to
// tell in the reply.
struct ModuleAction {
  std::string_view keyword;
  void (*run)(std::string& reply);
};

inline constexpr std::string_view kSetProtocolKeyword = "set_protocol";
inline constexpr std::string_view kFlagKeyword = "flag";
inline constexpr std::string_view kSetKeyword = "set";

struct ProtocolLines {
  // The command keywords in command index order, then kSetProtocolKeyword, the keyword of each of
  // `actions`, kFlagKeyword when the module has `flag`, and kSetKeyword. A command's keyword is
  // known by its index; every other keyword by its name.
  KeywordTable keywords;
  int (*send)(int index, std::string& reply);
  int (*setProtocol)();
  // The rest of a "set" or "flag" line (HandleSetLine, HandleFlagLine): checked always, stored
  // only when `execute` is not 0. Returns 0, or 1 after showing what is wrong.
  int (*set)(int execute, LineReader& reader);
  int (*flag)(int execute, LineReader& reader) = nullptr;
  // Told of every command line, checked or run, before anything is sent: for a module whose
  // parameters follow the command a program names.
  void (*chooseCommand)(int index) = nullptr;
  std::span<const ModuleAction> actions = {};
};

// A ModuleCommandHandler's work for `module` (see script/module_commands.h). The result of an
// exchange is not the line's: the program checks the reply it leaves.
int HandleProtocolLine(const ProtocolLines& module, int execute, std::string_view line,
                       std::string_view fileName, int lineNumber, std::string& reply);

}  // namespace corvex
