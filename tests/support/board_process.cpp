#include "board_process.h"

#include <chrono>
#include <stdexcept>

namespace corvex::testing {
namespace {

std::vector<std::string> BoardArguments(const std::filesystem::path& portDir, int com,
                                        std::vector<std::string> extraArgs) {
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
    const int status = Stop();
    throw std::runtime_error("corvex-board did not come up on " + link_.string() +
                             " (exit status " + std::to_string(status) + ")");
  }
}

}  // namespace corvex::testing
