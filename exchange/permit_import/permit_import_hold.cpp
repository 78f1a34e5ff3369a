#include "exchange/permit_import/permit_import_hold.h"

#include "exchange/permit_import/permit_file_stream.h"
#include "exchange/permit_import/permit_import_run.h"

#include "database/tables/import_taken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vantix::exchange {

namespace {

// An open file description's lock: no other descriptor's close in this
// process lets go of it, and two holds in one process are two runs.
bool lockRange(int fd, short type, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Whether the bytes recorded are those of the file of that name in the
// folder (stamps read once a path).
class FolderBytes
{
public:
    explicit FolderBytes(const QString &dir) : m_dir(dir) {}

    bool holds(const database::ImportTakenFile &file)
    {
        const QDir dir(m_dir);
        for (const QString &path :
             {dir.filePath(file.name), dir.filePath(QLatin1String(kFailedFolder) + QLatin1Char('/') + file.name)}) {
            const QFileInfo info(path);
            if (!info.isFile() || info.size() != file.size)
                continue;
            if (stampOf(path) == file.stamp)
                return true;
        }
        return false;
    }

private:
    QString stampOf(const QString &path)
    {
        const auto found = m_stamps.constFind(path);
        if (found != m_stamps.cend())
            return *found;
        QFile bytes(path);
        FileStamp stamp;
        // A file that cannot be read is kept as holding them.
        const QString hex = !bytes.open(QIODevice::ReadOnly) || !ReadStamp(bytes, &stamp) ? QStringLiteral("?")
                                                                                           : stamp.hex();
        m_stamps.insert(path, hex);
        return hex;
    }

    QString m_dir;
    QHash<QString, QString> m_stamps;
};

} // namespace

ImportFolderHold::ImportFolderHold(const QString &importDir) : m_dir(importDir)
{
    const QByteArray path = QFile::encodeName(QDir(importDir).filePath(QLatin1String(kImportHoldFile)));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0 && !lockRange(m_fd, F_RDLCK, true)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

ImportFolderHold::~ImportFolderHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ImportFolderHold::takeAlone()
{
    // A lock's type changes in one step: refused, the shared hold stays.
    return m_fd >= 0 && lockRange(m_fd, F_WRLCK, false);
}

void ImportFolderHold::share()
{
    if (m_fd >= 0)
        lockRange(m_fd, F_RDLCK, false);
}

bool ImportFolderHold::releaseAndForget(database::DbConnection &connection)
{
    if (m_fd < 0)
        return true;
    // Let go first, then try alone: of two runs ending at once one of them
    // finds the folder free.
    lockRange(m_fd, F_UNLCK, false);
    const bool alone = lockRange(m_fd, F_WRLCK, false);
    bool ok = true;
    if (alone) {
        QList<database::ImportTakenFile> files;
        ok = database::ImportTakenFiles(connection, &files);
        FolderBytes folder(m_dir);
        for (const database::ImportTakenFile &file : std::as_const(files))
            if (!folder.holds(file))
                ok = database::ForgetImportTaken(connection, file) && ok;
    }
    ::close(m_fd);
    m_fd = -1;
    return ok;
}

ImportFileIdentity ImportFileIdentity::of(const QString &path)
{
    ImportFileIdentity identity;
    identity.exists = ::stat(QFile::encodeName(path).constData(), &identity.info) == 0;
    return identity;
}

bool ImportFileIdentity::sameAs(const ImportFileIdentity &other) const
{
    const struct stat &a = info;
    const struct stat &b = other.info;
    return exists && other.exists && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace vantix::exchange
