// Reads a whole file the board was given (a scenario, a recording) as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvex::board {

// The file's characters; nullopt with the reason in `error` when it cannot be read. `what` names
// the kind of file in the reason, such as "scenario".
[[nodiscard]] std::optional<std::string> ReadTextFile(const std::filesystem::path& file,
                                                      std::string_view what, std::string& error);

}  // namespace corvex::board
