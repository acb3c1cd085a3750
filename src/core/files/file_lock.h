// Files that one process at a time may write: the log and the report files. Two stations in one
// folder would splice each other's lines and count the same sample twice, so each takes an fcntl
// write lock on the files it writes, and the second one is refused before it sends anything.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvex {

// Why a file cannot be written: another process holds it, or the system refused it.
struct FileProblem {
  std::string path;
  int holder = 0;  // the pid of the process that holds the file; 0 when none does
  int error = 0;   // the system's errno when it refused the file

  // One line for the user: the file, and the holder and the fix, or the system's reason.
  [[nodiscard]] std::string Message() const;
};

// The file held open for writing and locked until this is destroyed. A file that is no regular
// file (/dev/null, /dev/full) is shared by nature and is opened without a lock.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  ~FileLock();

  // Whether the holder reads the file too. It must read through the lock's own descriptor:
  // closing any other descriptor of the file would drop the lock.
  enum class Access { kWrite, kReadWrite };

  // Opens `path` for appending, creating it when missing but never emptying it (the holder's
  // file stays whole when the lock is refused), and takes the lock.
  static std::variant<FileLock, FileProblem> Take(const std::string& path,
                                                  Access access = Access::kWrite);

  [[nodiscard]] bool Holds() const { return fd_ >= 0; }
  [[nodiscard]] const std::string& Path() const { return path_; }
  // Whether Take made the file.
  [[nodiscard]] bool Created() const { return created_; }
  // Whether the file holds nothing (a file that cannot be told counts as not empty).
  [[nodiscard]] bool Empty() const;

  // Up to `limit` bytes from the file's start, or nullopt when it cannot be read (taken for
  // writing only).
  [[nodiscard]] std::optional<std::string> ReadStart(std::size_t limit) const;

  // Empties a regular file; a device stays as it is.
  [[nodiscard]] int Truncate() const;
  // Appends `text` whole; 0, or the system's errno.
  [[nodiscard]] int Write(std::string_view text) const;

  // The file after ReplaceFile put a new one in its place.
  void Adopt(int fd) noexcept;

  void Release() noexcept;

 private:
  int fd_ = -1;
  std::string path_;
  bool created_ = false;
};

// Appends `text` whole to `path`, made when missing, as one more writer of a shared file; 0, or
// the system's errno.
int AppendToFile(const std::string& path, std::string_view text);

// Replaces `path` with a file holding `text`: written to a temporary file of its own in the same
// folder, then renamed over it, so that readers find the old file or the whole new one. When
// `held` holds `path`, the new file is locked before the rename and the lock moves to it, so that
// no other process can take the path in between. 0, or the system's errno.
int ReplaceFile(const std::string& path, std::string_view text, FileLock* held = nullptr);

}  // namespace corvex
