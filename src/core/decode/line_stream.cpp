/*
 * Reads the stream in 64 KiB chunks and assembles lines across chunk boundaries in one growing
 * string, numbering lines from 1.
 */
#include "decode/line_stream.h"

#include <array>
#include <string>

namespace corvex::decode {

bool ForEachLine(std::istream& in, const std::function<void(std::string_view)>& line,
                 const std::function<void(int)>& tooLong) {
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;
  std::array<char, kChunk> buffer{};
  std::string current;
  bool cut = false;
  int number = 0;
  auto endLine = [&] {
    ++number;
    if (cut) tooLong(number);
    line(current);
    current.clear();
    cut = false;
  };
  while (in) {
    in.read(buffer.data(), buffer.size());
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(in.gcount()));
    std::size_t start = 0;
    while (start < chunk.size()) {
      const std::size_t end = chunk.find('\n', start);
      const std::string_view piece =
          chunk.substr(start, end == std::string_view::npos ? end : end - start);
      // current never exceeds kMaxLineLength, so room cannot wrap. Once a line is cut, later
      // pieces add nothing but still end it at its line feed.
      const std::size_t room = kMaxLineLength - current.size();
      if (piece.size() > room) cut = true;
      current.append(piece.substr(0, room));
      if (end == std::string_view::npos) break;
      endLine();
      start = end + 1;
    }
  }
  // A last line without a line feed still counts, and a trailing line feed gives no empty line
  // after it.
  if (!current.empty()) endLine();
  return in.eof();
}

}  // namespace corvex::decode
