// The command line of corvex-board.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "fault_options.h"

namespace corvex::board {

struct BoardOptions {
  std::filesystem::path portDir;
  int com = -1;
  std::filesystem::path traceFile;     // empty: no trace
  std::filesystem::path scenarioFile;  // empty: power-on settings and the default field
  FaultOptions faults;
  int exitAfter = 0;
};

enum class OptionsResult { kServe, kHelp, kError };

// Reads the arguments after the program name; on kError the reason is in `error`.
OptionsResult ParseOptions(std::span<const std::string_view> args, BoardOptions& options,
                           std::string& error);

[[nodiscard]] std::string_view Usage();

}  // namespace corvex::board
