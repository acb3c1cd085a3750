#include "port_link.h"

#include <unistd.h>

#include <system_error>
#include <utility>

namespace corvex::board {

namespace fs = std::filesystem;

std::optional<PortLink> PortLink::Create(const fs::path& link, const fs::path& target,
                                         std::string& error) {
  std::error_code failure;
  const fs::file_status existing = fs::symlink_status(link, failure);
  if (fs::exists(existing) && !fs::is_symlink(existing)) {
    error = link.string() + " exists and is not a symbolic link; not replacing it";
    return std::nullopt;
  }
  // Made under a private name and renamed over the old link, so a host never finds the name
  // missing or half made.
  const fs::path fresh = link.string() + ".new." + std::to_string(getpid());
  fs::remove(fresh, failure);
  fs::create_symlink(target, fresh, failure);
  if (!failure) fs::rename(fresh, link, failure);
  if (failure) {
    error = "cannot create " + link.string() + ": " + failure.message();
    fs::remove(fresh, failure);
    return std::nullopt;
  }
  return PortLink(link, target);
}

PortLink::PortLink(PortLink&& other) noexcept
    : link_(std::exchange(other.link_, {})), target_(std::exchange(other.target_, {})) {}

PortLink& PortLink::operator=(PortLink&& other) noexcept {
  if (this != &other) {
    Remove();
    link_ = std::exchange(other.link_, {});
    target_ = std::exchange(other.target_, {});
  }
  return *this;
}

void PortLink::Remove() {
  if (link_.empty()) return;
  std::error_code failure;
  if (fs::read_symlink(link_, failure) == target_ && !failure) fs::remove(link_, failure);
  link_.clear();
}

}  // namespace corvex::board
