// The command line of corvex-board. Each "--com N" adds a board; the options after it are that
// board's, and options before the first "--com" apply to every board.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fault_options.h"

namespace corvex::board {

// One board of the process and what the command line gave it.
struct PortOptions {
  int com = -1;  // -1 (with a replay only): the COM that the recording's link opened
  std::filesystem::path traceFile;     // empty: no trace
  std::filesystem::path scenarioFile;  // empty: power-on settings and the default field
  std::filesystem::path replayFile;    // empty: the board answers from its own model
  bool replayByContent = false;        // answer each text by the recorded write equal to it
  FaultOptions faults;
  int exitAfter = 0;
};

struct BoardOptions {
  std::filesystem::path portDir;
  std::vector<PortOptions> boards;  // in the order of their "--com"
};

enum class OptionsResult { kServe, kHelp, kError };

// Reads the arguments after the program name; on kError the reason is in `error`.
OptionsResult ParseOptions(std::span<const std::string_view> args, BoardOptions& options,
                           std::string& error);

[[nodiscard]] std::string_view Usage();

// The number of a port name "COM0" to "COM12"; nullopt for any other name.
[[nodiscard]] std::optional<int> ComNumber(std::string_view name);

}  // namespace corvex::board
