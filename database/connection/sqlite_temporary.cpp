#include "database/connection/sqlite_temporary.h"

#include "foundation/files/private_temporary_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

namespace vantix::database {

namespace {

constexpr char kVfsName[] = "vantix-temporary";

// The system's own file layer with one change: a temporary file, which
// SQLite asks for without a name, is named in the temporary folder that Qt
// names rather than in the one SQLite picks for the whole process.
struct TemporaryVfs
{
    sqlite3_vfs vfs; // first, so that SQLite's pointer to it is one to the whole
    sqlite3_vfs *base = nullptr;
};

// The name lives behind the base layer's file, as long as the file.
char *nameRoom(const TemporaryVfs &layer, sqlite3_file *file)
{
    return reinterpret_cast<char *>(file) + layer.base->szOsFile;
}

int openFile(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const auto &layer = *reinterpret_cast<const TemporaryVfs *>(vfs);
    sqlite3_vfs *base = layer.base;
    if (name)
        return base->xOpen(base, name, file, flags, outFlags);
    const QString folder = TemporaryFolder();
    char *room = nameRoom(layer, file);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QByteArray path = QFile::encodeName(folder) + "/vantix-" +
                                QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        if (path.size() + 2 > vfs->mxPathname)
            return SQLITE_CANTOPEN;
        if (::access(path.constData(), F_OK) == 0)
            continue;
        // Two NULs end a name SQLite reads parameters after.
        std::memcpy(room, path.constData(), std::size_t(path.size()));
        room[path.size()] = room[path.size() + 1] = '\0';
        // Made only if new, readable by its owner only, and taken out of the
        // folder by the base layer as soon as it is open.
        return base->xOpen(base, room, file,
                           flags | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE,
                           outFlags);
    }
    return SQLITE_CANTOPEN;
}

} // namespace

QString SqliteTemporaryDatabaseName()
{
    // Registered once, for the life of the process, since connections keep
    // using it until they close.
    static TemporaryVfs layer;
    static const bool registered = [] {
        layer.base = sqlite3_vfs_find(nullptr);
        if (!layer.base)
            return false;
        layer.vfs = *layer.base;
        layer.vfs.pNext = nullptr;
        layer.vfs.zName = kVfsName;
        layer.vfs.szOsFile = layer.base->szOsFile + layer.base->mxPathname + 2;
        layer.vfs.xOpen = openFile;
        return sqlite3_vfs_register(&layer.vfs, 0) == SQLITE_OK;
    }();
    // No file name: SQLite's temporary database, on this layer.
    return registered ? QStringLiteral("file:?vfs=%1").arg(QLatin1String(kVfsName)) : QString();
}

QString SqliteTemporaryFolder()
{
    return QDir::toNativeSeparators(TemporaryFolder());
}

} // namespace vantix::database
