// Reads a stream line by line in bounded memory: a line longer than the limit is handed on cut,
// and said so.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <string_view>

namespace corvex::decode {

inline constexpr std::size_t kMaxLineLength = std::size_t{1024} * 1024;

// Calls `line` for every line of `in` (without its line feed) and `tooLong` with the line's
// number for one that was cut at kMaxLineLength. Returns false when the stream failed before
// its end.
bool ForEachLine(std::istream& in, const std::function<void(std::string_view)>& line,
                 const std::function<void(int)>& tooLong);

}  // namespace corvex::decode
