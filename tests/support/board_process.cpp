/*
 * Starts the board program through ChildProcess with its port directory and COM number ahead of
 * any extra options, and treats it as up only when its first output line arrives within 5 s and
 * portDir/COM<com> is a symbolic link. TracePayloads cuts each trace line down to its payload.
 */
#include "board_process.h"

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace corvex::testing {
namespace {

std::vector<std::string> BoardArguments(const std::filesystem::path& portDir, int com,
                                        std::vector<std::string> extraArgs) {
  // Extra options follow --com, so a caller that prepends to extraArgs gets its options placed
  // right after it.
  std::vector<std::string> arguments = {CORVEX_BOARD_EXECUTABLE, "--port-dir", portDir.string(),
                                        "--com", std::to_string(com)};
  arguments.insert(arguments.end(), extraArgs.begin(), extraArgs.end());
  return arguments;
}

}  // namespace

// The board prints its one line ("COMn -> /dev/pts/m") once the link exists.
BoardProcess::BoardProcess(const std::filesystem::path& portDir, int com,
                           std::vector<std::string> extraArgs)
    : link_(portDir / ("COM" + std::to_string(com))),
      process_(BoardArguments(portDir, com, std::move(extraArgs))) {
  if (!process_.AwaitFirstLine(std::chrono::milliseconds(5000)) ||
      !std::filesystem::is_symlink(link_)) {
    // Stopping here yields the exit status for the message; a child that already ended reports its
    // own status.
    const int status = Stop();
    throw std::runtime_error("corvex-board did not come up on " + link_.string() +
                             " (exit status " + std::to_string(status) + ")");
  }
}

std::vector<std::string> TracePayloads(std::string_view trace) {
  constexpr std::size_t kHeader = 10;
  constexpr std::size_t kTrailer = 4;
  std::vector<std::string> payloads;
  std::istringstream lines{std::string(trace)};
  for (std::string line; std::getline(lines, line);) {
    // A 20-character line yields its 6 characters from offset 10, with 10 dropped before and 4
    // after; a line of 14 characters or fewer is kept whole.
    payloads.push_back(line.size() > kHeader + kTrailer
                           ? line.substr(kHeader, line.size() - kHeader - kTrailer)
                           : line);
  }
  return payloads;
}

}  // namespace corvex::testing
