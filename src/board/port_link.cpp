#include "port_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace corvex::board {

namespace fs = std::filesystem;

namespace {

fs::path LockPath(const fs::path& link) { return link.string() + ".lock"; }

// What the live board wrote into its lock: "pid 1234 on /dev/pts/5", or "" before it has.
std::string HolderOf(int fd) {
  std::array<char, 256> buffer{};
  const ssize_t count = pread(fd, buffer.data(), buffer.size() - 1, 0);
  std::string holder(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
  while (!holder.empty() && holder.back() == '\n') holder.pop_back();
  return holder;
}

// The lock on `link`'s lock file, held until the descriptor is closed; -1 with the reason in
// `error` when another board holds it or the file cannot be made.
int TakeLock(const fs::path& link, const fs::path& target, std::string& error) {
  const fs::path path = LockPath(link);
  for (;;) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = "cannot create " + path.string() + ": " + std::strerror(errno);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      const std::string holder = HolderOf(fd);
      close(fd);
      if (reason == EWOULDBLOCK) {
        error = link.filename().string() + " is served by a live board" +
                (holder.empty() ? "" : " (" + holder + ")") + "; not taking its link over";
      } else {
        error = "cannot lock " + path.string() + ": " + std::strerror(reason);
      }
      return -1;
    }
    // A board that ended in the meantime removes its lock file; a lock on a file no longer
    // under that name is no one's lock.
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      const std::string holder =
          "pid " + std::to_string(getpid()) + " on " + target.string() + "\n";
      // The lock holds without its note, should writing it fail; a board refused then just
      // names no pid.
      [[maybe_unused]] const bool noted =
          ftruncate(fd, 0) == 0 && pwrite(fd, holder.data(), holder.size(), 0) > 0;
      return fd;
    }
    close(fd);
  }
}

}  // namespace

std::optional<PortLink> PortLink::Create(const fs::path& link, const fs::path& target,
                                         std::string& error) {
  std::error_code failure;
  const fs::file_status existing = fs::symlink_status(link, failure);
  if (fs::exists(existing) && !fs::is_symlink(existing)) {
    error = link.string() + " exists and is not a symbolic link; not replacing it";
    return std::nullopt;
  }
  const int lockFd = TakeLock(link, target, error);
  if (lockFd < 0) return std::nullopt;
  // Made under a private name and renamed over the old link, so a host never finds the name
  // missing or half made.
  const fs::path fresh = link.string() + ".new." + std::to_string(getpid());
  fs::remove(fresh, failure);
  fs::create_symlink(target, fresh, failure);
  if (!failure) fs::rename(fresh, link, failure);
  if (failure) {
    error = "cannot create " + link.string() + ": " + failure.message();
    fs::remove(fresh, failure);
    fs::remove(LockPath(link), failure);
    close(lockFd);
    return std::nullopt;
  }
  return PortLink(link, target, lockFd);
}

PortLink::PortLink(PortLink&& other) noexcept
    : link_(std::exchange(other.link_, {})),
      target_(std::exchange(other.target_, {})),
      lockFd_(std::exchange(other.lockFd_, -1)) {}

PortLink& PortLink::operator=(PortLink&& other) noexcept {
  if (this != &other) {
    Remove();
    link_ = std::exchange(other.link_, {});
    target_ = std::exchange(other.target_, {});
    lockFd_ = std::exchange(other.lockFd_, -1);
  }
  return *this;
}

void PortLink::Remove() {
  if (link_.empty()) return;
  std::error_code failure;
  if (fs::read_symlink(link_, failure) == target_ && !failure) fs::remove(link_, failure);
  // Removed while still held, so that the next board never locks a file on its way out.
  fs::remove(LockPath(link_), failure);
  close(lockFd_);
  lockFd_ = -1;
  link_.clear();
}

}  // namespace corvex::board
