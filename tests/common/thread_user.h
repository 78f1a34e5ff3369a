#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

// File modes bind root too: while the object lives, a test run as root goes
// on as another user (nobody, 65534) on its own thread only, through the
// system calls themselves (glibc's setresuid would change every thread of
// the process). Root is kept as the saved user, so that the destructor
// gives it back. A test not run as root is that user already: nothing
// changes. What the thread makes meanwhile belongs to that user; its
// folders must let that user in.
namespace vantix::test {

inline constexpr uid_t kOtherUser = 65534;

class ThreadAsOtherUser
{
public:
    ThreadAsOtherUser()
    {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_setresgid, kOtherUser, kOtherUser, 0) != 0 ||
            ::syscall(SYS_setresuid, kOtherUser, kOtherUser, 0) != 0) {
            m_problem = QStringLiteral("cannot run as another user: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            restore();
            return;
        }
        m_changed = true;
    }
    ~ThreadAsOtherUser()
    {
        if (m_changed)
            restore();
    }
    ThreadAsOtherUser(const ThreadAsOtherUser &) = delete;
    ThreadAsOtherUser &operator=(const ThreadAsOtherUser &) = delete;

    // "" when file modes now bind the thread; else why not.
    const QString &problem() const { return m_problem; }

private:
    void restore()
    {
        if (::syscall(SYS_setresuid, 0, 0, 0) == 0)
            ::syscall(SYS_setresgid, 0, 0, 0);
        m_changed = false;
    }

    bool m_changed = false;
    QString m_problem;
};

} // namespace vantix::test
