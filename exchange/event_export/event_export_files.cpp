#include "exchange/event_export/event_export_files.h"

#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/text/placeholders.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantix::exchange {

namespace {

// Attempts at a free number before numbered writing gives up.
constexpr int kMaxNumberSteps = 100000;

QString writeError(const QString &path, const QString &reason)
{
    return TranslateText(QStringLiteral("The export file %1 cannot be written."),
                         QStringLiteral("Exportfilen %1 kan inte skrivas."))
               .arg(QLatin1Char('"') + path + QLatin1Char('"'))
           + QLatin1Char('\n') + reason;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The descriptor closes (and so gives up its lock) with the object.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// An exclusive lock of the open file description on the whole file, so
// that it also keeps out other descriptors of this process.
bool lockWithin(int fd, std::chrono::milliseconds wait, int &error)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            error = errno;
            return false;
        }
        if (timer.elapsed() >= wait.count()) {
            error = ETIMEDOUT;
            return false;
        }
        QThread::msleep(5);
    }
}

bool writeAll(int fd, const QByteArray &bytes, int &error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The bytes in a new file of their own, synced, then given the name
// (never over an existing file): a reader sees the whole file or none.
// False with errno in error; EEXIST when the name is taken.
bool writeNewFile(const QString &path, const QByteArray &bytes, int &error)
{
    const QFileInfo final(path);
    const QString temporary = final.absolutePath() + QStringLiteral("/.~") + final.fileName() +
                              QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray tempName = QFile::encodeName(temporary);
    const QByteArray finalName = QFile::encodeName(path);
    {
        FileDescriptor fd(::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0) {
            error = errno;
            return false;
        }
        if (!writeAll(fd.get(), bytes, error) || ::fsync(fd.get()) != 0) {
            if (error == 0)
                error = errno;
            ::unlink(tempName.constData());
            return false;
        }
    }
    // A hard link cannot replace a file another writer made meanwhile.
    if (::link(tempName.constData(), finalName.constData()) != 0) {
        error = errno;
        ::unlink(tempName.constData());
        return false;
    }
    ::unlink(tempName.constData());
    return true;
}

} // namespace

qint64 NextExportFileNumber(const QString &folder, const QString &prefix, const QString &suffix,
                            const QString &extension)
{
    const QString mask = prefix + QLatin1Char('*') + suffix + QLatin1Char('.') + extension;
    if (ListFileBaseNames(folder, mask) == 0)
        return 1;
    QStringList names = FoundFiles();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QString last = names.last();
    if (!prefix.isEmpty()) {
        const qsizetype at = last.indexOf(prefix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            last = last.mid(at + prefix.size());
    }
    if (!suffix.isEmpty()) {
        const qsizetype at = last.indexOf(suffix, 0, Qt::CaseInsensitive);
        if (at >= 0)
            last = last.left(at);
    }
    bool ok = false;
    const qint64 number = last.toLongLong(&ok);
    if (!ok || number < 0 || number == std::numeric_limits<qint64>::max())
        return 1;
    return number + 1;
}

QString ExportFileName(const QString &folder, const QString &prefix, qint64 number, int width,
                       const QString &suffix, const QString &extension)
{
    // Bounded as every value format is: a layout's width builds no name of any size.
    const int bounded = int(std::clamp<qint64>(width, 0, kMaxValueFormatWidth));
    return folder + prefix + QString::number(number).rightJustified(bounded, QLatin1Char('0')) + suffix
           + QLatin1Char('.') + extension;
}

QString NextExportFileName(const QString &folder, const QString &prefix, const QString &suffix,
                           const QString &extension, int width)
{
    return ExportFileName(folder, prefix, NextExportFileNumber(folder, prefix, suffix, extension), width, suffix,
                          extension);
}

std::optional<QString> WriteNumberedExportFile(const QString &folder, const QString &prefix,
                                               const QString &suffix, const QString &extension, int width,
                                               const QByteArray &bytes, QString &error)
{
    qint64 number = NextExportFileNumber(folder, prefix, suffix, extension);
    for (int step = 0; step < kMaxNumberSteps && number < std::numeric_limits<qint64>::max(); ++step, ++number) {
        const QString path = ExportFileName(folder, prefix, number, width, suffix, extension);
        if (QFileInfo::exists(path))
            continue; // taken meanwhile, or after a last name that was no number
        int failure = 0;
        if (!writeNewFile(path, bytes, failure)) {
            if (failure == EEXIST)
                continue;
            error = writeError(path, systemReason(failure));
            return std::nullopt;
        }
        return path;
    }
    error = writeError(ExportFileName(folder, prefix, number, width, suffix, extension),
                       TranslateText(QStringLiteral("No free file number."), QStringLiteral("Inget ledigt filnummer.")));
    return std::nullopt;
}

bool AppendExportLine(const QString &path, const QByteArray &line, const std::optional<QByteArray> &namesLine,
                      std::chrono::milliseconds lockWait, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor fd(::open(name.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        error = writeError(path, systemReason(errno));
        return false;
    }
    int failure = 0;
    if (!lockWithin(fd.get(), lockWait, failure)) {
        error = writeError(path, failure == ETIMEDOUT
                                     ? TranslateText(QStringLiteral("The file is locked by another writer."),
                                                     QStringLiteral("Filen är låst av en annan skrivare."))
                                     : systemReason(failure));
        return false;
    }
    // Decided under the lock: another writer may have started the file.
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0) {
        error = writeError(path, systemReason(errno));
        return false;
    }
    QByteArray bytes;
    if (info.st_size == 0) {
        if (namesLine)
            bytes += *namesLine + "\r\n";
    } else {
        char last = 0;
        if (::pread(fd.get(), &last, 1, info.st_size - 1) != 1) {
            error = writeError(path, systemReason(errno));
            return false;
        }
        if (last != '\n' && last != '\r')
            bytes += "\r\n";
    }
    bytes += line + "\r\n";
    // The line in one write; a part of it (a full disk) is cut off again
    // under the same lock, so the file never holds half a line.
    const ssize_t written = ::write(fd.get(), bytes.constData(), std::size_t(bytes.size()));
    if (written != ssize_t(bytes.size())) {
        failure = 0;
        if (written < 0)
            failure = errno;
        else if (writeAll(fd.get(), bytes.mid(written), failure))
            return true; // only interrupted: the rest went after it
        const int reason = failure == 0 ? ENOSPC : failure;
        const bool cut = ::ftruncate(fd.get(), info.st_size) == 0;
        error = writeError(path, systemReason(reason));
        if (!cut)
            error += QLatin1Char('\n') + systemReason(errno);
        return false;
    }
    return true;
}

} // namespace vantix::exchange
