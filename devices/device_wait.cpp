/*
 * Implements the device wait and its clock. A process-wide installed clock is what WaitClockNow
 * reads when one is set; ScopedWaitClock swaps it in and restores the previous one, so nested
 * scopes unwind in reverse order, and with none set the machine's steady timer is used.
 * WaitForDevice checks its ends once, then sleeps in the event loop under an OperationGuard, woken
 * by a repeating timer, and checks again after each round. ClockTimer arms a QTimer from the wait
 * clock and re-arms it while that clock is still short of the moment, so a fake clock decides when
 * onDue runs.
 */
#include "devices/device_wait.h"

#include "foundation/progress/operation_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace vantix::devices {

namespace {

WaitClock &installedClock()
{
    static WaitClock clock;
    return clock;
}

// Milliseconds until at on the wait clock: 0 when past, at most a minute.
int msUntil(qint64 at)
{
    // The one-minute cap means a distant moment is reached by re-arming in ClockTimer::elapsed:
    // for at = now + 150000, the timer fires after 60000, then 60000, then 30000.
    return int(qBound(qint64(0), at - WaitClockNow(), qint64(60000)));
}

bool holds(const std::function<bool()> &predicate)
{
    return predicate && predicate();
}

} // namespace

WaitClock SteadyWaitClock()
{
    return [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
}

WaitClock CurrentWaitClock()
{
    return installedClock() ? installedClock() : SteadyWaitClock();
}

qint64 WaitClockNow()
{
    return CurrentWaitClock()();
}

ScopedWaitClock::ScopedWaitClock(WaitClock clock)
    : m_previous(installedClock())
{
    installedClock() = std::move(clock);
}

ScopedWaitClock::~ScopedWaitClock()
{
    installedClock() = std::move(m_previous);
}

WaitEnd WaitForDevice(const DeviceWait &wait)
{
    // The clock is fixed once per call, so a ScopedWaitClock installed or removed by a handler
    // during the wait does not change this wait's limit.
    const WaitClock clock = wait.clock ? wait.clock : CurrentWaitClock();
    const qint64 start = clock();
    const auto check = [&]() -> std::optional<WaitEnd> {
        if (holds(wait.cancelled))
            return WaitEnd::Cancelled;
        if (holds(wait.failed))
            return WaitEnd::Failed;
        if (holds(wait.done))
            return WaitEnd::Done;
        if (clock() - start >= wait.timeLimitMs)
            return WaitEnd::TimedOut;
        return std::nullopt;
    };
    if (const auto end = check())
        return *end;

    const OperationGuard busy;
    // Wakes the event loop, so that the clock is read although nothing happens.
    QTimer wake;
    // A pollMs of 0 or less becomes 1 ms; the timer repeats, so the loop wakes at least this often
    // even when no other event arrives.
    wake.start(qMax(1, wait.pollMs));
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (const auto end = check())
            return *end;
    }
}

WaitEnd PauseForDevice(qint64 ms, std::function<bool()> cancelled)
{
    DeviceWait wait;
    wait.cancelled = std::move(cancelled);
    wait.timeLimitMs = ms;
    return WaitForDevice(wait);
}

ClockTimer::ClockTimer(std::function<void()> onDue, QObject *parent)
    : QObject(parent)
    , m_onDue(std::move(onDue))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockTimer::elapsed);
}

void ClockTimer::startFor(std::optional<qint64> at)
{
    m_at = at;
    if (at)
        m_timer.start(msUntil(*at));
    else
        m_timer.stop();
}

void ClockTimer::elapsed()
{
    if (!m_at)
        return;
    if (WaitClockNow() < *m_at) {
        m_timer.start(msUntil(*m_at));
        return;
    }
    m_at.reset();
    m_onDue();
}

} // namespace vantix::devices
