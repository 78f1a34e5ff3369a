/*
 * Finds the program's temporary folder and words a failed call's error number as a clause that
 * names that folder. It also makes private folders there with mkdtemp and keeps one nameless file
 * per PrivateTemporaryFile. That object owns a single descriptor: create() closes any earlier one
 * and opens a file with no name in the folder, either through O_TMPFILE or by unlinking a mkostemp
 * file at once. write() appends through the descriptor, readAt() reads by offset with pread
 * without moving the write position, and path() reaches the same file through /proc/self/fd.
 */
#include "foundation/files/private_temporary_file.h"

#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix {

QString TemporaryFolder()
{
    // Qt resolves the folder and gives nothing when it is missing; the
    // user's own name for it is then the one to tell.
    const QString resolved = QDir::tempPath();
    if (!resolved.isEmpty())
        return resolved;
    QString named = QDir::cleanPath(qEnvironmentVariable("TMPDIR"));
    // An unset TMPDIR cleans to empty, and "." would name the working folder; both give /tmp
    // instead.
    if (named.isEmpty() || named == QLatin1String("."))
        named = QStringLiteral("/tmp");
    // Made absolute against the working folder, so a relative TMPDIR is told as a full path.
    return QFileInfo(named).absoluteFilePath();
}

QString TemporaryFolderProblem(int errorNumber)
{
    const QString folder = QDir::toNativeSeparators(TemporaryFolder());
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        return TranslateText(QStringLiteral("the temporary folder %1 does not exist"),
                             QStringLiteral("den tillfälliga mappen %1 finns inte"))
            .arg(folder);
    case EFBIG:
        return TranslateText(
                   QStringLiteral("the file is too big for the file system of the temporary folder %1"),
                   QStringLiteral("filen blir för stor för filsystemet i den tillfälliga mappen %1"))
            .arg(folder);
    case ENOSPC:
    case EDQUOT:
        return TranslateText(QStringLiteral("the temporary folder %1 is full"),
                             QStringLiteral("den tillfälliga mappen %1 är full"))
            .arg(folder);
    default:
        return TranslateText(QStringLiteral("the temporary folder %1 cannot be written"),
                             QStringLiteral("den tillfälliga mappen %1 kan inte skrivas"))
            .arg(folder);
    }
}

QString MakeTemporaryFolder(const QString &stem, QString *error)
{
    // mkdtemp overwrites the six trailing X's in place, so name must be a writable, NUL-terminated
    // buffer.
    QByteArray name = QFile::encodeName(TemporaryFolder()) + '/' + QFile::encodeName(stem) + "XXXXXX";
    if (::mkdtemp(name.data())) // made 0700
        return QFile::decodeName(name);
    if (error)
        *error = TemporaryFolderProblem(errno);
    return {};
}

PrivateTemporaryFile::~PrivateTemporaryFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PrivateTemporaryFile::create(QString *error)
{
    // A second create() drops the earlier file: it has no name, so its bytes go with the closed
    // descriptor.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    const QByteArray folder = QFile::encodeName(TemporaryFolder());
    // A file without a name in the folder where the file system allows it;
    // else one with a random name, taken out of the folder at once.
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three are what open gives where O_TMPFILE is not supported; any other errno, such as
    // ENOENT, is the folder's own problem and skips the fallback.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray name = folder + "/vantix-XXXXXX";
        m_fd = ::mkostemp(name.data(), O_CLOEXEC); // made 0600
        // A file whose unlink failed keeps its name and would outlive the process, so create()
        // fails, with unlink's errno saved across close().
        if (m_fd >= 0 && ::unlink(name.constData()) != 0) {
            const int why = errno;
            ::close(m_fd);
            m_fd = -1;
            errno = why;
        }
    }
    if (m_fd >= 0)
        return true;
    if (error)
        *error = TemporaryFolderProblem(errno);
    return false;
}

bool PrivateTemporaryFile::write(const char *data, qint64 size, QString *error)
{
    qint64 done = 0;
    while (m_fd >= 0 && done < size) {
        const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 with bytes still left sets no errno, so it is told as ENOSPC; only EINTR is
        // retried.
        if (n <= 0) {
            if (error)
                *error = TemporaryFolderProblem(n == 0 ? ENOSPC : errno);
            return false;
        }
        done += n;
    }
    if (m_fd < 0 && error)
        *error = TemporaryFolderProblem(EBADF);
    return m_fd >= 0;
}

bool PrivateTemporaryFile::readAt(qint64 offset, char *data, qint64 size) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        // Each pass reads at offset + done: 10 bytes at 100 read as 6 then 4 ask the second time
        // for 4 at 106.
        const ssize_t n = ::pread(m_fd, data + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before size bytes gives 0 and no errno, so EIO is set.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

qint64 PrivateTemporaryFile::size() const
{
    struct stat st = {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return qint64(st.st_size);
}

QString PrivateTemporaryFile::path() const
{
    return m_fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(m_fd) : QString();
}

} // namespace vantix
