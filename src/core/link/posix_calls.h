// The system calls of the serial port, reached through one table so that tests can inject
// failures (short writes, EINTR, read errors, refused access) without a device.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

namespace corvex::detail {

struct PosixCalls {
  int (*open)(const char* path, int flags);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
  int (*tcgetattr)(int fd, termios* settings);
  int (*tcsetattr)(int fd, int when, const termios* settings);
  int (*tcflush)(int fd, int queue);
  int (*flock)(int fd, int operation);
  int (*faccessat)(int dirFd, const char* path, int mode, int flags);
};

// The table in use; starts as the real calls.
PosixCalls& Posix();

// The real calls, for tests that replace one entry and forward the rest.
const PosixCalls& RealPosix();

}  // namespace corvex::detail
