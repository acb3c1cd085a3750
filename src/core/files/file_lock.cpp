#include "files/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "text/format_text.h"

namespace corvex {
namespace {

// A lock that is given up, or a file replaced, between our open and our lock sends us round
// again; a path that keeps changing under us that often is reported as busy.
constexpr int kTakeAttempts = 100;

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Opens `path` for appending; `created` tells whether this open made the file.
int OpenForAppend(const std::string& path, FileLock::Access access, bool& created) {
  const int kFlags =
      (access == FileLock::Access::kReadWrite ? O_RDWR : O_WRONLY) | O_APPEND | O_CLOEXEC;
  for (;;) {
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) {
      created = fd >= 0;
      return fd;
    }
    fd = ::open(path.c_str(), kFlags);
    // Gone again since: make it anew.
    if (fd >= 0 || errno != ENOENT) {
      created = false;
      return fd;
    }
  }
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

std::string FileProblem::Message() const {
  if (holder != 0) {
    return FormatText(
        "'%s' is in use by process %d, another station in this folder: run each board from a "
        "folder of its own",
        path.c_str(), holder);
  }
  return FormatText("cannot write '%s': %s", path.c_str(), std::strerror(error));
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), created_(other.created_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    created_ = other.created_;
  }
  return *this;
}

FileLock::~FileLock() { Release(); }

std::variant<FileLock, FileProblem> FileLock::Take(const std::string& path, Access access) {
  for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
    bool created = false;
    const int fd = OpenForAppend(path, access, created);
    if (fd < 0) return FileProblem{path, 0, errno};
    FileLock file;
    file.fd_ = fd;
    file.path_ = path;
    file.created_ = created;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return FileProblem{path, 0, errno};
    if (!S_ISREG(opened.st_mode)) return file;
    struct flock lock = WholeFileWriteLock();
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
      if (errno != EACCES && errno != EAGAIN) return FileProblem{path, 0, errno};
      struct flock holder = WholeFileWriteLock();
      if (::fcntl(fd, F_GETLK, &holder) != 0) return FileProblem{path, 0, errno};
      // Given up between the two calls: try again.
      if (holder.l_type == F_UNLCK) continue;
      return FileProblem{path, holder.l_pid, 0};
    }
    // The holder may have put a new file in the path's place (ReplaceFile) since our open: the
    // lock counts only on the file that the path names now.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || !SameFile(named, opened)) continue;
    return file;
  }
  return FileProblem{path, 0, EBUSY};
}

bool FileLock::Empty() const {
  struct stat status {};
  return fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

std::optional<std::string> FileLock::ReadStart(std::size_t limit) const {
  std::string text(limit, '\0');
  std::size_t read = 0;
  while (read < limit) {
    const ssize_t count = ::pread(fd_, text.data() + read, limit - read, static_cast<off_t>(read));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;
    read += static_cast<std::size_t>(count);
  }
  text.resize(read);
  return text;
}

int FileLock::Truncate() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return errno;
  if (S_ISREG(status.st_mode) && ::ftruncate(fd_, 0) != 0) return errno;
  return 0;
}

int FileLock::Write(std::string_view text) const { return WriteAll(fd_, text); }

void FileLock::Adopt(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void FileLock::Release() noexcept {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int AppendToFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const int error = WriteAll(fd, text);
  ::close(fd);
  return error;
}

int ReplaceFile(const std::string& path, std::string_view text, FileLock* held) {
  const std::filesystem::path target(path);
  const std::string pattern =
      (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(name.data());
    return error;
  };
  // mkostemp makes the file for its owner alone; the file it replaces was made as any other.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) return fail(errno);
  if (const int error = WriteAll(fd, text); error != 0) return fail(error);
  const bool moveLock = held != nullptr && held->Holds();
  if (moveLock) {
    struct flock lock = WholeFileWriteLock();
    if (::fcntl(fd, F_SETLK, &lock) != 0) return fail(errno);
  }
  if (::rename(name.data(), path.c_str()) != 0) return fail(errno);
  if (moveLock) {
    held->Adopt(fd);
  } else {
    ::close(fd);
  }
  return 0;
}

}  // namespace corvex
