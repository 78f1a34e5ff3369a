/*
 * Implements PtyDevice: it opens a pseudo-terminal pair, puts the slave in raw mode, and watches
 * the non-blocking master with a socket notifier. Each notification drains the master into the
 * received and unmatched buffers, then runs the rules in order. Replies are queued as single-shot
 * timers, so they go out only while the event loop runs, as it does in runUntil.
 */
#include "tests/devices/pty_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vantix::devices::testing {

PtyDevice::PtyDevice()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        // Both descriptors at -1 make isValid() false, and no notifier is created.
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // The slave stays open here too, so the master never reads a hang-up
    // while the port under test is closed between commands.
    termios raw{};
    tcgetattr(m_slave, &raw);
    // Raw mode turns off echo and line editing, so bytes pass unchanged in both directions.
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    // Non-blocking reads let the drain loop in readMaster stop when no data is left, instead of
    // blocking.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyDevice::readMaster);
}

PtyDevice::~PtyDevice()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyDevice::onReceive(const QByteArray &expect, std::function<void()> action)
{
    m_rules.append({expect, std::move(action)});
}

void PtyDevice::reply(const QByteArray &expect, const QList<QByteArray> &chunks, int gapMs)
{
    onReceive(expect, [this, chunks, gapMs] { send(chunks, gapMs); });
}

void PtyDevice::send(const QList<QByteArray> &chunks, int gapMs)
{
    for (int i = 0; i < chunks.size(); ++i)
        QTimer::singleShot(gapMs * (i + 1), this, [this, chunk = chunks[i]] { write(chunk); });
}

void PtyDevice::write(const QByteArray &bytes)
{
    if (m_master >= 0)
        (void)::write(m_master, bytes.constData(), size_t(bytes.size()));
}

void PtyDevice::closeMaster()
{
    // The notifier goes first, so it never watches a descriptor that has been closed.
    m_notifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PtyDevice::readMaster()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // Zero or a negative result ends the drain, which covers end of file, errors and no data
        // left.
        if (n <= 0)
            break;
        m_received.append(buffer, n);
        m_unmatched.append(buffer, n);
    }
    // Only the first rule is tested, so rules match strictly in order. Because unmatched is
    // cleared, a second rule fires in the same pass only if its expect is empty.
    while (!m_rules.isEmpty() && m_unmatched.endsWith(m_rules.first().expect)) {
        const Rule rule = m_rules.takeFirst();
        m_unmatched.clear();
        rule.action();
    }
}

bool PtyDevice::runUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The 5 ms timer wakes WaitForMoreEvents, so the timeout is checked even when nothing else
    // happens.
    QTimer wake;
    wake.start(5);
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

} // namespace vantix::devices::testing
