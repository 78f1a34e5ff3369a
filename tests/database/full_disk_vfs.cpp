/*
 * Backs FullDiskVfs with a pass-through SQLite VFS that is the default while an instance lives.
 * Opening a file through it places the real VFS's file directly after a ShimFile in the block
 * SQLite allocates and forwards every file method to it. shimWrite first checks the byte budget.
 * All counters sit in one file-scope State shared by the shim functions and the class, and each
 * constructor resets it, so instances are not independent. limit() restarts the counting that
 * written(), writeStarts() and refused() report.
 */
#include "tests/database/full_disk_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace vantix::test {

namespace {

struct State
{
    // The VFS that was the default at construction; every call is forwarded to it, and it becomes
    // the default again on destruction.
    sqlite3_vfs *real = nullptr;
    // Bytes allowed since the last limit(); -1 means no limit.
    qint64 budget = -1;
    qint64 written = 0;
    bool refused = false;
    // The written count before each attempted write, refused ones included.
    std::vector<qint64> starts;
};
State state;
sqlite3_vfs shim;

// Our file: the real VFS's file follows it in the same block.
struct ShimFile
{
    // Must come first, so the sqlite3_file pointer SQLite passes in can be read as a ShimFile.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f)->real;
}

int shimClose(sqlite3_file *f)
{
    sqlite3_file *r = realOf(f);
    // pMethods stays null when the real open failed, and then there is nothing to close.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int shimRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int shimWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    // Recorded before the budget check, so a refused write also has its start. Example: with
    // budget 100 and 90 written, an 8-byte write passes and reaches 98. A following 4-byte write
    // would reach 102, so it is refused and written stays at 98.
    state.starts.push_back(state.written);
    if (state.budget >= 0 && state.written + amount > state.budget) {
        state.refused = true;
        return SQLITE_FULL;
    }
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
    // Only writes the real file accepted are counted.
    if (rc == SQLITE_OK)
        state.written += amount;
    return rc;
}
int shimTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file *f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int shimFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file *f, int lock)
{
    return realOf(f)->pMethods->xLock(realOf(f), lock);
}
int shimUnlock(sqlite3_file *f, int lock)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), lock);
}
int shimCheckReservedLock(sqlite3_file *f, int *out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file *f, int op, void *arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file *f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int shimDeviceCharacteristics(sqlite3_file *f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

// Version 1: no shared memory (WAL) and no memory mapping, so every byte
// SQLite writes goes through shimWrite.
const sqlite3_io_methods shimMethods = {1,
                                        shimClose,
                                        shimRead,
                                        shimWrite,
                                        shimTruncate,
                                        shimSync,
                                        shimFileSize,
                                        shimLock,
                                        shimUnlock,
                                        shimCheckReservedLock,
                                        shimFileControl,
                                        shimSectorSize,
                                        shimDeviceCharacteristics,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<ShimFile *>(f);
    // The real file lives just past the ShimFile, which is why szOsFile adds the two sizes. Its
    // pMethods is cleared first so that a failed real open leaves it null.
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->real->pMethods = nullptr;
    const int rc = state.real->xOpen(state.real, name, file->real, flags, outFlags);
    // A null pMethods tells SQLite the open left nothing to close, so the shim mirrors what the
    // real file reports.
    file->base.pMethods = file->real->pMethods ? &shimMethods : nullptr;
    return rc;
}
int shimDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return state.real->xDelete(state.real, name, syncDir);
}
int shimAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return state.real->xAccess(state.real, name, flags, out);
}
int shimFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return state.real->xFullPathname(state.real, name, size, out);
}
void *shimDlOpen(sqlite3_vfs *, const char *name)
{
    return state.real->xDlOpen(state.real, name);
}
void shimDlError(sqlite3_vfs *, int size, char *out)
{
    state.real->xDlError(state.real, size, out);
}
void (*shimDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return state.real->xDlSym(state.real, handle, symbol);
}
void shimDlClose(sqlite3_vfs *, void *handle)
{
    state.real->xDlClose(state.real, handle);
}
int shimRandomness(sqlite3_vfs *, int size, char *out)
{
    return state.real->xRandomness(state.real, size, out);
}
int shimSleep(sqlite3_vfs *, int microseconds)
{
    return state.real->xSleep(state.real, microseconds);
}
int shimCurrentTime(sqlite3_vfs *, double *out)
{
    return state.real->xCurrentTime(state.real, out);
}
int shimGetLastError(sqlite3_vfs *, int size, char *out)
{
    // Forwarded only when the real VFS provides it; otherwise 0 is returned.
    return state.real->xGetLastError ? state.real->xGetLastError(state.real, size, out) : 0;
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    // Initialized first so sqlite3_vfs_find can return the default VFS.
    sqlite3_initialize();
    // Clears the counts and budget left by any earlier instance.
    state = State();
    state.real = sqlite3_vfs_find(nullptr);
    std::memset(&shim, 0, sizeof shim);
    shim.iVersion = 1;
    // Room for the ShimFile followed by the real VFS's own file.
    shim.szOsFile = int(sizeof(ShimFile)) + state.real->szOsFile;
    shim.mxPathname = state.real->mxPathname;
    shim.zName = "vantix-full-disk";
    shim.xOpen = shimOpen;
    shim.xDelete = shimDelete;
    shim.xAccess = shimAccess;
    shim.xFullPathname = shimFullPathname;
    shim.xDlOpen = shimDlOpen;
    shim.xDlError = shimDlError;
    shim.xDlSym = shimDlSym;
    shim.xDlClose = shimDlClose;
    shim.xRandomness = shimRandomness;
    shim.xSleep = shimSleep;
    shim.xCurrentTime = shimCurrentTime;
    shim.xGetLastError = shimGetLastError;
    // The 1 makes the shim the default, so connections opened from now on use it.
    sqlite3_vfs_register(&shim, 1);
}

FullDiskVfs::~FullDiskVfs()
{
    sqlite3_vfs_unregister(&shim);
    // Makes the saved real VFS the default again.
    sqlite3_vfs_register(state.real, 1);
}

void FullDiskVfs::limit(qint64 budget)
{
    // Restarts all counts along with the new budget.
    state.budget = budget;
    state.written = 0;
    state.refused = false;
    state.starts.clear();
}

qint64 FullDiskVfs::written() const
{
    return state.written;
}

const std::vector<qint64> &FullDiskVfs::writeStarts() const
{
    return state.starts;
}

bool FullDiskVfs::refused() const
{
    return state.refused;
}

} // namespace vantix::test
