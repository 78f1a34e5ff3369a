#pragma once

#include <QByteArray>
#include <QString>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A full disk for plain files, without root: write runs in a child process
// whose files may grow to `limit` bytes at most (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so a write past it stops short or fails with EFBIG, as on a
// full disk). Its result and error text come back to the test.
namespace vantix::test {

struct LimitedWrite
{
    bool ok = false;
    QString error;
};

inline LimitedWrite UnderFileSizeLimit(rlim_t limit, const std::function<bool(QString &)> &write)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, QStringLiteral("no pipe")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        QString error;
        const bool ok = write(error);
        const QByteArray text = error.toUtf8();
        if (::write(pipeFds[1], text.constData(), std::size_t(text.size())) < 0) {
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, QString::fromUtf8(text)};
}

} // namespace vantix::test
