#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A folder on a full disk: a small tmpfs mounted on it and filled to its
// last byte. The mount lives in a mount namespace of the test's own thread
// (made once, private), so it goes with the process whatever happens and
// nothing outside sees it. Mounting needs root; without it problem() says
// why, for the test to skip.
namespace vantix::test {

class FullFolder
{
public:
    // size: the tmpfs's, as mount takes it.
    explicit FullFolder(const QString &path, const char *size = "16k")
        : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(path);
        static const QString unshared = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("mounts not private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }();
        m_problem = unshared;
        if (!m_problem.isEmpty())
            return;
        if (::mount("tmpfs", m_path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    (QByteArray("size=") + size).constData()) != 0) {
            m_problem = QStringLiteral("no tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
        const QByteArray filler = m_path + "/.filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray block(4096, '\0');
        bool full = false;
        while (fd >= 0 && !full) {
            const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
            full = n < 0 ? errno == ENOSPC : n == 0;
            if (n < 0 && !full)
                break;
        }
        if (fd >= 0)
            ::close(fd);
        if (!full)
            m_problem = QStringLiteral("the tmpfs could not be filled");
    }
    ~FullFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    FullFolder(const FullFolder &) = delete;
    FullFolder &operator=(const FullFolder &) = delete;

    const QString &problem() const { return m_problem; }

    // Leaves about bytes free on the tmpfs (in whole pages), the filler
    // grown or cut to fit; false when it could not be.
    bool leaveRoom(qint64 bytes)
    {
        if (!m_mounted)
            return false;
        const QByteArray filler = m_path + "/.filler";
        const int fd = ::open(filler.constData(), O_WRONLY);
        struct stat file = {};
        struct statvfs disk = {};
        bool ok = fd >= 0 && ::fstat(fd, &file) == 0 && ::statvfs(m_path.constData(), &disk) == 0;
        if (ok) {
            const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
            ok = free > bytes ? ::posix_fallocate(fd, file.st_size, free - bytes) == 0
                              : ::ftruncate(fd, std::max<qint64>(0, file.st_size - (bytes - free))) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

private:
    QByteArray m_path;
    QString m_problem;
    bool m_mounted = false;
};

} // namespace vantix::test
