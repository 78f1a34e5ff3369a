#pragma once

#include <functional>

// The program's flock(2) calls go through here, so that a test can make them
// fail as they fail on a file system that takes no locks.
namespace vantix {

enum class FileLock {
    Held,          // taken
    HeldByAnother, // another open file holds it (only with LOCK_NB)
    NotTaken,      // the file system takes none (errno says why)
};

// flock(fd, operation), a call cut by a signal made again.
FileLock LockFile(int fd, int operation);

// Tests: flock's stand-in, returning as flock does; empty puts flock back.
void SetFileLockFunction(std::function<int(int fd, int operation)> lock);

} // namespace vantix
