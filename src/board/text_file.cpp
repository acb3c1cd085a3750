/*
 * Reads a named file whole into a string. A directory, an open failure or a read error each
 * becomes a message that names the file's kind and path.
 */
#include "text_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvex::board {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::string_view what,
                                        std::string& error) {
  const std::string kind(what);
  // The error code only keeps is_directory from throwing; a path whose kind cannot be learned goes
  // on to fopen, which gives its own reason.
  std::error_code ignored;
  // A directory opens for reading as if it were an empty file.
  if (std::filesystem::is_directory(file, ignored)) {
    error = kind + " " + file.string() + " is a directory, not a file";
    return std::nullopt;
  }
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) {
    error = "cannot read " + kind + " file " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  std::array<char, 4096> buffer{};
  // Reads 4096-byte chunks until fread returns 0, which means either end of file or an error;
  // ferror below tells the two apart.
  for (std::size_t count; (count = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
    text.append(buffer.data(), count);
  }
  const bool readFailed = std::ferror(in) != 0;
  // errno is saved before fclose, which may change it.
  const int readError = errno;
  std::fclose(in);
  if (readFailed) {
    error = "cannot read " + kind + " file " + file.string() + ": " + std::strerror(readError);
    return std::nullopt;
  }
  return text;
}

}  // namespace corvex::board
