// What a protocol module gives the test-program language: the handler that checks (execute 0)
// and performs (execute 1) its program lines, the words they are made of, and the messages
// every handler words alike.
#pragma once

#include <string>
#include <string_view>

#include "script/tokens.h"

namespace corvex {

// Returns 0, or 1 after the handler has reported the failure itself (ShowError). At run time
// `reply` is the runner's last-reply buffer, which an exchanging line fills.
using ModuleCommandHandler = int (*)(int execute, std::string_view line, std::string_view fileName,
                                     int lineNumber, std::string& reply);

// The words a module's lines are made of, from its handler's own tables.
struct ModuleVocabulary {
  KeywordTable keywords;       // the first word of a line
  KeywordTable flagNames;      // after "flag"
  KeywordTable valueNames;     // after "set"
  std::string_view note = {};  // what a user of the words must know beyond them ("" for nothing)
};

// A module's line as the log may show it: secrets (a password) written as asterisks.
using SecretMasker = std::string (*)(std::string_view line);

struct ModuleEntry {
  std::string_view name;
  ModuleCommandHandler handler;  // nullptr: a known module without commands
  const ModuleVocabulary* vocabulary = nullptr;
  SecretMasker maskSecrets = nullptr;  // nullptr: nothing secret in this module's lines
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

}  // namespace corvex
