#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

// Every name made in some folders while the object lives (inotify), also a
// name that was taken away again before anyone looked: a lock file or a
// socket a process removes as it ends is still seen.
namespace vantix::test {

class FolderWatch
{
public:
    explicit FolderWatch(const QStringList &folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd < 0) {
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        for (const QString &folder : folders) {
            const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                                  IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
            if (watch < 0) {
                m_problem = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            m_folders.insert(watch, folder);
        }
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch &) = delete;
    FolderWatch &operator=(const FolderWatch &) = delete;

    // Why the folders could not be watched; "" when they are.
    const QString &problem() const { return m_problem; }

    // "folder/name" for each name made so far, in the order made.
    QStringList made()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString folder = m_folders.value(event->wd);
                if (event->len > 0)
                    m_made.append(QDir(folder).filePath(QFile::decodeName(event->name)));
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        return m_made;
    }

private:
    int m_fd = -1;
    QHash<int, QString> m_folders;
    QStringList m_made;
    QString m_problem;
};

} // namespace vantix::test
