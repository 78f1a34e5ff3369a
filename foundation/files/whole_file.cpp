#include "foundation/files/whole_file.h"

#include "foundation/language/language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix {

QString FileWriteProblem(const QString &path, int error)
{
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    QString cause;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        cause = TranslateText(QStringLiteral("the folder \"%1\" is full"), QStringLiteral("mappen \"%1\" är full"))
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
    cancel();
    m_error = 0;
    // A link stays a link: the file it names is the one replaced.
    QFileInfo target(m_path);
    if (target.isSymLink()) {
        const QString resolved = target.canonicalFilePath();
        target = QFileInfo(resolved.isEmpty() ? target.symLinkTarget() : resolved);
    }
    m_target = QFile::encodeName(target.absoluteFilePath());
    struct stat earlier = {};
    const bool exists = ::stat(m_target.constData(), &earlier) == 0;
    if (exists && S_ISDIR(earlier.st_mode))
        return fail(EISDIR);
    // As QSaveFile: a file its owner made read-only is not replaced.
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        return fail(errno);

    const QByteArray stem = QFile::encodeName(target.absolutePath() + QStringLiteral("/.~") + target.fileName());
    m_fd = CreateUniqueFile(stem + '.', exists ? 0600 : 0666, &m_temporary);
    if (m_fd < 0) {
        const int cause = errno;
        m_temporary.clear();
        return fail(cause);
    }
    if (exists && ::fchmod(m_fd, earlier.st_mode & 07777) != 0)
        return fail(errno);
    return true;
}

bool WholeFileWriter::write(const char *data, qint64 size)
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    int error = 0;
    return WriteAllBytes(m_fd, data, size, error) || fail(error);
}

bool WholeFileWriter::seek(qint64 position)
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    return ::lseek(m_fd, off_t(position), SEEK_SET) == off_t(position) || fail(errno);
}

bool WholeFileWriter::commit()
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    if (::fsync(m_fd) != 0)
        return fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    return true;
}

void WholeFileWriter::cancel()
{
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
    if (!m_error)
        m_error = error ? error : EIO;
    cancel();
    return false;
}

WholeFileDevice::WholeFileDevice(WholeFileWriter &writer)
    : m_writer(writer)
{
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool WholeFileDevice::seek(qint64 position)
{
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
    // The file is made durable before it takes the name.
    int error = 0;
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(from.constData(), QFile::encodeName(into.absoluteFilePath()).constData()) == 0)
        return true;
    if (!error)
        error = errno;
    if (error == EXDEV) {
        QFile in(source);
        WholeFileWriter out(target);
        bool ok = in.open(QIODevice::ReadOnly) && out.open();
        while (ok && !in.atEnd()) {
            const QByteArray piece = in.read(1 << 20);
            ok = !piece.isEmpty() && out.write(piece);
        }
        if (ok && out.commit()) {
            ::unlink(from.constData());
            return true;
        }
        error = out.error() ? out.error() : EIO;
    }
    if (problem)
        *problem = FileWriteProblem(target, error);
    return false;
}

} // namespace vantix
