// The protocol modules a test program's "module" line may name, each with the handler that
// checks (execute 0) and performs (execute 1) the protocol's program lines.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace corvex {

// Returns 0, or 1 after the handler has reported the failure itself (ShowError). At run time
// `reply` is the runner's last-reply buffer, which an exchanging line fills.
using ModuleCommandHandler = int (*)(int execute, std::string_view line, std::string_view fileName,
                                     int lineNumber, std::string& reply);

struct ModuleEntry {
  std::string_view name;
  ModuleCommandHandler handler;  // nullptr: a known module without commands
  // The program line as an echo may show it, its secrets as asterisks; nullptr: the module's
  // lines hold no secret.
  std::string (*maskSecrets)(std::string_view line);
};

// Messages every handler words alike.
inline constexpr const char* kInvalidKeywordMessage = "Invalid keyword '%s' in line %d";
inline constexpr const char* kInvalidDataMessage = "Invalid data '%s' in line %d";
inline constexpr const char* kInvalidFlagMessage = "Invalid flag '%s' in line %d";
inline constexpr const char* kInvalidFlagValueMessage = "Invalid flag value '%s' in line %d";
inline constexpr const char* kInvalidPowerMessage = "Invalid power option '%s' in line %d";
inline constexpr const char* kInvalidSpeedMessage = "Invalid speed option '%s' in line %d";
inline constexpr const char* kInvalidSlotsMessage =
    "Invalid number_of_slots option '%s' in line %d";
inline constexpr const char* kInvalidCodingMessage = "Invalid data coding '%s' in line %d";

const std::array<ModuleEntry, 8>& ModuleTable();

// The row of ModuleTable() named `name` (exact, case-sensitive), -1 for a name that is no module
// (a word starting with '#' included). Shared by the loader, the runner and corvex-cli.
int FindModule(std::string_view name);

}  // namespace corvex
