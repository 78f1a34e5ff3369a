/*
 * Replaces files whole. WholeFileWriter makes a uniquely named temporary file beside the target,
 * gives it the earlier file's permissions and removes stale temporaries of the same name. On
 * commit it syncs, closes and renames that file over the target, or under a free name. Every
 * failing step goes through fail(), which keeps the first error number and cancels, unlinking the
 * temporary file; problem() words that number through FileWriteProblem. WholeFileDevice passes a
 * QIODevice's writes and seeks to a writer, and MoveFileIntoPlace applies the same checks to a
 * finished file, copying through a writer across file systems.
 */
#include "foundation/files/whole_file.h"

#include "foundation/files/file_lock.h"
#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix {

QString FileWriteProblem(const QString &path, int error)
{
    const QFileInfo file(path);
    // absolutePath resolves a relative name against the working folder, so a bare file name is
    // still told with its full folder.
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    QString cause;
    switch (error) {
    case kFileNotWritable:
        cause = TranslateText(QStringLiteral("the file \"%1\" is read-only"), QStringLiteral("filen \"%1\" är skrivskyddad"))
                    .arg(QDir::toNativeSeparators(file.absoluteFilePath()));
        break;
    case ENOSPC:
    case EDQUOT:
        cause = TranslateText(QStringLiteral("the folder \"%1\" is full"), QStringLiteral("mappen \"%1\" är full"))
                    .arg(folder);
        break;
    case EFBIG:
        cause = TranslateText(QStringLiteral("the file is too big for the file system of the folder \"%1\""),
                              QStringLiteral("filen blir för stor för filsystemet i mappen \"%1\""))
                    .arg(folder);
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        cause = TranslateText(QStringLiteral("the folder \"%1\" cannot be written"),
                              QStringLiteral("mappen \"%1\" går inte att skriva i"))
                    .arg(folder);
        break;
    case ENOENT:
    case ENOTDIR:
        cause = TranslateText(QStringLiteral("the folder \"%1\" does not exist"),
                              QStringLiteral("mappen \"%1\" finns inte"))
                    .arg(folder);
        break;
    case EISDIR:
        cause = TranslateText(QStringLiteral("the name is taken by a folder"),
                              QStringLiteral("namnet är upptaget av en mapp"));
        break;
    default:
        cause = TranslateText(QStringLiteral("the folder \"%1\": %2"), QStringLiteral("mappen \"%1\": %2"))
                    .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    return TranslateText(QStringLiteral("The file %1 could not be written: %2."),
                         QStringLiteral("Filen %1 kunde inte skrivas: %2."))
        .arg(file.fileName(), cause);
}

namespace {

// ".~", the file's name and ".": the stem of its temporary names, the name
// cut (at a character's first byte) so that the stem and eight hex digits
// fit the longest name a folder takes.
QByteArray temporaryStem(const QByteArray &name)
{
    // ".~" and "." take three bytes and the hex digits eight, so with NAME_MAX 255 a name is cut
    // to 244 bytes.
    constexpr qsizetype kLongest = NAME_MAX - 3 - 8;
    qsizetype size = std::min(name.size(), kLongest);
    // Backing over bytes of the form 10xxxxxx moves the cut to a UTF-8 character's first byte; a
    // name that already fits is not touched.
    while (size > 0 && size < name.size() && (uchar(name[size]) & 0xC0) == 0x80)
        --size;
    return ".~" + name.left(size) + '.';
}

bool isHexDigits(const QByteArray &text, qsizetype from, qsizetype count)
{
    // The digits must end the name exactly and be lowercase, as QByteArray::number writes hex, so
    // only names CreateUniqueFile could make under this stem match.
    if (text.size() != from + count)
        return false;
    for (qsizetype i = from; i < text.size(); ++i)
        if (!std::isxdigit(uchar(text[i])) || std::isupper(uchar(text[i])))
            return false;
    return true;
}

// 0 when an earlier file may be replaced; else why not: the file's own
// refusal where its folder could be written, the folder's otherwise.
int earlierFileRefusal(const QByteArray &file, const QByteArray &folder)
{
    // As QSaveFile: a file its owner made read-only is not replaced.
    if (::access(file.constData(), W_OK) == 0)
        return 0;
    // Saved before the second access() overwrites errno.
    const int cause = errno;
    // EACCES or EPERM while the folder can be written and searched points at the file itself;
    // otherwise the file's own errno is told.
    if ((cause == EACCES || cause == EPERM) && ::access(folder.constData(), W_OK | X_OK) == 0)
        return kFileNotWritable;
    return cause;
}

} // namespace

void RemoveLeftovers(const QString &folder, bool folders, const std::function<bool(const QByteArray &)> &leftover,
                     int ageSeconds)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    QList<QByteArray> names;
    // Names are gathered first, so no removal happens while readdir is still running over the
    // folder.
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && leftover(name))
            names << name;
    }
    const int at = ::dirfd(dir);
    const uid_t self = ::geteuid();
    const time_t now = std::time(nullptr);
    for (const QByteArray &name : std::as_const(names)) {
        struct stat seen = {};
        // Not following links: a symbolic link, another user's entry, the wrong kind, or one
        // changed within ageSeconds is skipped.
        if (::fstatat(at, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || seen.st_uid != self ||
            (folders ? !S_ISDIR(seen.st_mode) : !S_ISREG(seen.st_mode)) ||
            now - seen.st_mtime < ageSeconds)
            continue;
        // A run that still writes it holds its lock; one that cannot be
        // locked (a file system without locks) stays.
        const int fd = ::openat(at, name.constData(),
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folders ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        struct stat held = {};
        // Matching inode and device against the fstatat result makes sure the entry opened is the
        // one checked, not one put under the name since.
        if (::fstat(fd, &held) == 0 && held.st_ino == seen.st_ino && held.st_dev == seen.st_dev &&
            LockFile(fd, LOCK_EX | LOCK_NB) == FileLock::Held) {
            if (folders)
                QDir(QDir(folder).filePath(QFile::decodeName(name))).removeRecursively();
            else
                ::unlinkat(at, name.constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

WholeFileWriter::WholeFileWriter(const QString &path)
    : m_path(path)
{
}

WholeFileWriter::~WholeFileWriter()
{
    cancel();
}

bool WholeFileWriter::open()
{
    // Reopening drops an earlier temporary file and clears the error, so a writer can be used
    // again after a failure.
    cancel();
    m_error = 0;
    m_closed = false;
    // A link stays a link: the file it names is the one replaced.
    QFileInfo target(m_path);
    if (target.isSymLink()) {
        const QString resolved = target.canonicalFilePath();
        // canonicalFilePath is empty for a dangling link; the link's target is then used, so
        // writing makes the file the link names.
        target = QFileInfo(resolved.isEmpty() ? target.symLinkTarget() : resolved);
    }
    m_target = QFile::encodeName(target.absoluteFilePath());
    struct stat earlier = {};
    const bool exists = ::stat(m_target.constData(), &earlier) == 0;
    if (exists && S_ISDIR(earlier.st_mode))
        return fail(EISDIR);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    if (exists) {
        if (const int refusal = earlierFileRefusal(m_target, folder))
            return fail(refusal);
    }

    const QByteArray stem = temporaryStem(QFile::encodeName(target.fileName()));
    // A new file starts at 0666 under the umask; a replacement starts at 0600 and gets the earlier
    // mode by fchmod, so it is never more open than the earlier file.
    m_fd = CreateUniqueFile(folder + '/' + stem, exists ? 0600 : 0666, &m_temporary);
    if (m_fd < 0) {
        const int cause = errno;
        m_temporary.clear();
        return fail(cause);
    }
    // Held until the file is closed: a later write of the name, in this
    // program or another copy of it, never takes a file being written for
    // a killed run's. Where the file system takes no lock it is written
    // unheld, as no run removes a file there that it cannot lock.
    if (LockFile(m_fd, LOCK_EX | LOCK_NB) == FileLock::HeldByAnother)
        return fail(EWOULDBLOCK);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (exists && ::fchmod(m_fd, earlier.st_mode & 07777) != 0)
        return fail(errno);
    // Runs after this writer's own lock is taken, so its own temporary, though it matches the
    // stem, cannot be locked here.
    RemoveLeftovers(QFile::decodeName(folder), false, [&stem](const QByteArray &name) {
        return name.startsWith(stem) && isHexDigits(name, stem.size(), 8);
    });
    return true;
}

bool WholeFileWriter::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    int error = 0;
    // fail() returns false, so a failure yields false with the error kept and the temporary file
    // removed.
    return WriteAllBytes(m_fd, data, size, error) || fail(error);
}

bool WholeFileWriter::seek(qint64 position)
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    return ::lseek(m_fd, off_t(position), SEEK_SET) == off_t(position) || fail(errno);
}

bool WholeFileWriter::closeWritten()
{
    // m_closed lets commitNew be called again under another name after a taken one, with no second
    // sync or close.
    if (m_closed)
        return true;
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    // Synced before the rename makes the bytes the target; close is checked too, as a deferred
    // write error can show there.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    // Cleared before close, so a failing close is not closed a second time by cancel().
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    m_closed = true;
    return true;
}

bool WholeFileWriter::commit()
{
    if (!closeWritten())
        return false;
    // rename replaces the target in one step; on failure fail() unlinks the temporary and the
    // target stays as it was.
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    m_closed = false;
    return true;
}

bool WholeFileWriter::commitNew(const QString &name, bool *taken)
{
    *taken = false;
    if (!closeWritten())
        return false;
    const QByteArray to = QFile::encodeName(QFileInfo(name).absoluteFilePath());
    int cause = 0;
    // RENAME_NOREPLACE fails with EEXIST rather than overwrite a file that took the name.
    if (::renameat2(AT_FDCWD, m_temporary.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        cause = 0;
    } else if (cause = errno; cause == EINVAL || cause == ENOSYS) {
        // A file system without the flag: a hard link is made only when
        // the name is free, too.
        cause = ::link(m_temporary.constData(), to.constData()) == 0 ? 0 : errno;
        // After the link both names reach the file; unlinking the temporary leaves only the new
        // one.
        if (cause == 0)
            ::unlink(m_temporary.constData());
    }
    // Returns without fail(), so m_error stays 0 and the closed temporary file is kept for another
    // commitNew.
    if (cause == EEXIST) {
        *taken = true;
        return false;
    }
    if (cause != 0)
        return fail(cause);
    m_temporary.clear();
    m_closed = false;
    return true;
}

void WholeFileWriter::cancel()
{
    // Each step checks its own field, so cancel() after a commit, after fail() or from the
    // destructor finds nothing left to do.
    m_closed = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
}

QString WholeFileWriter::problem() const
{
    return m_error ? FileWriteProblem(m_path, m_error) : QString();
}

bool WholeFileWriter::fail(int error)
{
    // An error number of 0 is recorded as EIO, so error() never reads 0 after a failure.
    if (!m_error)
        m_error = error ? error : EIO;
    cancel();
    return false;
}

WholeFileDevice::WholeFileDevice(WholeFileWriter &writer)
    : m_writer(writer)
{
    // Opened at construction; Unbuffered sends each write straight to writeData.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool WholeFileDevice::seek(qint64 position)
{
    // The writer moves first, and QIODevice's own position changes only when that succeeded.
    return m_writer.seek(position) && QIODevice::seek(position);
}

qint64 WholeFileDevice::writeData(const char *data, qint64 size)
{
    return m_writer.write(data, size) ? size : -1;
}

bool WriteAllBytes(int fd, const char *data, qint64 size, int &error)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 with bytes left sets no errno, so it is reported as ENOSPC.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

int CreateUniqueFile(const QByteArray &stem, int mode, QByteArray *name)
{
    int fd = -1;
    // Only EEXIST goes on to another name; after 100 collisions fd is -1 with errno EEXIST.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        *name = stem + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0');
        fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *problem)
{
    WholeFileWriter file(path);
    // Each step runs only after the one before succeeded; an uncommitted writer leaving scope
    // cancels and removes its temporary.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && problem)
        *problem = file.problem();
    return ok;
}

bool MoveFileIntoPlace(const QString &source, const QString &target, QString *problem)
{
    const QByteArray from = QFile::encodeName(source);
    // A link at the target is kept and the file it names replaced.
    QFileInfo into(target);
    if (into.isSymLink()) {
        const QString resolved = into.canonicalFilePath();
        into = QFileInfo(resolved.isEmpty() ? into.symLinkTarget() : resolved);
    }
    const QByteArray to = QFile::encodeName(into.absoluteFilePath());
    int error = 0;
    struct stat earlier = {};
    const bool exists = ::stat(to.constData(), &earlier) == 0;
    if (exists && S_ISDIR(earlier.st_mode))
        error = EISDIR;
    else if (exists)
        error = earlierFileRefusal(to, QFile::encodeName(into.absolutePath()));
    // The file takes the earlier one's permissions and is made durable
    // before it takes the name.
    if (!error) {
        const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        // The source takes the earlier file's mode and is synced before rename, so the target name
        // never reaches bytes not yet on disk.
        if (fd < 0 || (exists && ::fchmod(fd, earlier.st_mode & 07777) != 0) || ::fsync(fd) != 0)
            error = errno;
        // A close error counts only when nothing failed before, so the first cause is kept.
        if (fd >= 0 && ::close(fd) != 0 && !error)
            error = errno;
    }
    if (!error && ::rename(from.constData(), to.constData()) == 0)
        return true;
    if (!error)
        error = errno;
    // rename cannot cross file systems, so EXDEV switches to a copy in 1 MiB pieces through a
    // WholeFileWriter, with its lock, checks and permissions.
    if (error == EXDEV) {
        QFile in(source);
        WholeFileWriter out(target);
        bool ok = in.open(QIODevice::ReadOnly) && out.open();
        while (ok && !in.atEnd()) {
            const QByteArray piece = in.read(1 << 20);
            // An empty piece before the end means the read failed, which stops the copy.
            ok = !piece.isEmpty() && out.write(piece);
        }
        if (ok && out.commit()) {
            ::unlink(from.constData());
            return true;
        }
        // A failed read leaves the writer without an error, so EIO is told.
        error = out.error() ? out.error() : EIO;
    }
    if (problem)
        *problem = FileWriteProblem(target, error);
    return false;
}

} // namespace vantix
