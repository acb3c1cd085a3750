/*
 * Keeps the real system calls in a constant table and hands out a changeable copy through Posix(),
 * so a test can swap one entry and restore it from RealPosix().
 */
#include "link/posix_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvex::detail {
namespace {

int OpenExisting(const char* path, int flags) { return ::open(path, flags); }

const PosixCalls kReal{
    .open = OpenExisting,
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .poll = ::poll,
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .tcflush = ::tcflush,
    .flock = ::flock,
    .faccessat = ::faccessat,
};

PosixCalls current = kReal;

}  // namespace

PosixCalls& Posix() { return current; }

const PosixCalls& RealPosix() { return kReal; }

}  // namespace corvex::detail
