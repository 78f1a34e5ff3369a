/*
 * Sends every flock call through a replaceable function, where an empty one means the real flock.
 * LockFile repeats calls cut by a signal and turns the outcome into a FileLock value.
 */
#include "foundation/files/file_lock.h"

#include <cerrno>

#include <sys/file.h>

namespace vantix {

namespace {

std::function<int(int, int)> &lockFunction()
{
    static std::function<int(int, int)> lock;
    return lock;
}

} // namespace

FileLock LockFile(int fd, int operation)
{
    int result = -1;
    do
        result = lockFunction() ? lockFunction()(fd, operation) : ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return FileLock::Held;
    // Any failure other than EWOULDBLOCK counts as NotTaken.
    return errno == EWOULDBLOCK ? FileLock::HeldByAnother : FileLock::NotTaken;
}

void SetFileLockFunction(std::function<int(int fd, int operation)> lock)
{
    lockFunction() = std::move(lock);
}

} // namespace vantix
