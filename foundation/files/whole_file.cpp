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
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_temporary = stem + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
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
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    return true;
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

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *problem)
{
    WholeFileWriter file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && problem)
        *problem = file.problem();
    return ok;
}

} // namespace vantix
