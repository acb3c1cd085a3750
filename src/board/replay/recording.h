// A session recording as the host's side wrote it: one JSON object per line, a header and then
// the events of the link in the order they happened. Strings carry the bytes on the line as the
// characters of the same code points (Latin-1), so any byte comes back as it went.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::board {

struct RecordedEvent {
  enum class Kind { kOpen, kTimeouts, kWrite, kRead, kClose };

  // One piece of a read as it arrived: its distance from the read's first character.
  struct Part {
    long ms = 0;
    std::string text;
  };

  Kind kind = Kind::kOpen;
  int line = 0;  // in the file, counted from 1 (the header is line 1)
  long ms = 0;   // since the recording started
  // Open: the COM name; write and read: the characters (bytes); empty otherwise.
  std::string text;
  std::vector<Part> parts;  // a read's pieces; empty when it came in one piece
};

struct Recording {
  std::string program;
  std::string date;
  std::optional<std::string> board;  // the board's identification, when it was known
  std::vector<RecordedEvent> events;

  // The COM name of the first "open" event; empty when the link never opened a port.
  [[nodiscard]] std::string FirstPortName() const;
};

// Reads the text of a recording; nullopt with the reason (naming the line) in `error`.
[[nodiscard]] std::optional<Recording> ParseRecording(std::string_view text, std::string& error);

// Reads a recording file; the reason names the file.
[[nodiscard]] std::optional<Recording> LoadRecording(const std::filesystem::path& path,
                                                     std::string& error);

}  // namespace corvex::board
