/*
 * Works out whether a port's device can be opened and why not, without opening it: `stat` and an
 * access check against the effective ids come first, then errno values are turned into short
 * reasons. When the reason is permission, the device's group is looked up and compared with the
 * process's current groups and with the group database. That comparison tells apart a group
 * lacking rights, a login that predates joining the group, and a user not in the group.
 * DescribeDevice and DescribePort resolve names through PortDevicePath and show where a symbolic
 * link leads.
 */
#include "link/port_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "link/port_names.h"
#include "link/posix_calls.h"

namespace corvex {
namespace {

constexpr std::string_view kMissing = "missing";
constexpr std::string_view kBusy = "busy: held by another program";
constexpr std::string_view kPermissionDenied = "permission denied";

// The reentrant lookup writes into a 16 KiB buffer; an error (including a buffer too small) or no
// such group both give nullopt.
std::optional<std::string> GroupName(gid_t group) {
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return std::string(entry.gr_name);
}

bool ProcessHasGroup(gid_t group) {
  if (getegid() == group) return true;
  // The first call only counts the supplementary groups; a negative count is clamped to 0, and
  // only the first `count` entries the second call filled are searched.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(static_cast<int>(groups.size()), groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// Whether the group database lists this user in `group` (which a session started before the
// user joined it does not show).
bool UserIsListedIn(gid_t group) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return false;
  }
  // Starts with 64 slots; when that is too few, getgrouplist returns -1 and sets `count` to the
  // number needed, so one resize and retry suffices.
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  }
  return std::find(groups.begin(), groups.begin() + count, group) != groups.begin() + count;
}

// What a user can do about a device that refuses them: serial devices belong to a group
// (usually "dialout") whose members may use them.
std::string PermissionAdvice(const std::string& devicePath) {
  struct stat info {};
  // A device owned by group 0 gets the generic advice rather than a suggestion to join that group.
  if (::stat(devicePath.c_str(), &info) != 0 || info.st_gid == 0) {
    return "; ask for read and write access to the device";
  }
  const auto group = GroupName(info.st_gid);
  if (!group) return "; ask for read and write access to the device";
  // The process already holds the group yet was refused, so the group's own permission bits must
  // lack read or write.
  if (ProcessHasGroup(info.st_gid)) {
    return "; the device's group '" + *group + "' may not read and write it";
  }
  if (UserIsListedIn(info.st_gid)) {
    return "; you joined the device's group '" + *group + "' after logging in: log in again";
  }
  return "; the device belongs to group '" + *group + "': add yourself to it (sudo adduser " +
         "$USER " + *group + ") and log in again";
}

}  // namespace

std::string DescribeDevice(std::string_view portName) {
  std::string device = PortDevicePath(portName);
  std::error_code failure;
  // The error_code overload does not throw; a device that is not a link fails here and stays shown
  // as its plain path.
  const auto target = std::filesystem::read_symlink(device, failure);
  if (!failure) device += " -> " + target.string();
  return device;
}

std::string DescribePort(std::string_view portName) {
  if (portName.starts_with('/')) return DescribeDevice(portName);
  return std::string(portName) + " (" + DescribeDevice(portName) + ")";
}

PortAccess CheckPortAccess(const std::string& devicePath) {
  struct stat info {};
  if (::stat(devicePath.c_str(), &info) != 0) {
    return {.exists = false, .usable = false, .reason = OpenFailureReason(devicePath, errno)};
  }
  if (!S_ISCHR(info.st_mode)) {
    return {.exists = true, .usable = false, .reason = "not a serial device"};
  }
  // AT_EACCESS checks with the effective user and group, the same ones an open would be judged by.
  if (detail::Posix().faccessat(AT_FDCWD, devicePath.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    return {.exists = true, .usable = false, .reason = OpenFailureReason(devicePath, errno)};
  }
  return {.exists = true, .usable = true, .reason = ""};
}

// ENOTDIR counts too: a path such as a port directory that is a plain file has no device under it.
bool IsMissingDevice(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == ENOTDIR;
}

std::string OpenFailureReason(const std::string& devicePath, int error) {
  if (IsMissingDevice(error)) return std::string(kMissing);
  switch (error) {
    case EBUSY:
      return std::string(kBusy);
    case EACCES:
    case EPERM:
      return std::string(kPermissionDenied) + PermissionAdvice(devicePath);
    default:
      return std::strerror(error);
  }
}

}  // namespace corvex
