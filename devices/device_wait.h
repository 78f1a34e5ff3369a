#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <functional>
#include <optional>

// The one way device code waits for a device: events keep running (replies,
// port errors, timers and a reset arrive through them) while an
// OperationGuard keeps the user from starting another command inside the
// wait, and every wait has a time limit.
//
// Contract of WaitForDevice:
// - Before the first round of events and after every round, the ends are
//   checked in this order: cancelled, failed, done, then the time limit.
//   The first that holds ends the wait and is returned; an end that already
//   holds on entry returns at once, without running any events.
// - A missing predicate never holds. Without `done` the wait is a pause that
//   normally ends with TimedOut.
// - The time limit is measured on `clock` (or the current wait clock) from
//   the moment of the call; a limit of 0 checks the ends once and returns.
// - Between checks the wait sleeps in the event loop until an event arrives,
//   at most `pollMs`, so a fake clock is read again at least that often.
// - Waits may nest (a handler run inside one wait may wait itself); the
//   inner one ends first.
// - No exception leaves it; the predicates must not throw.
namespace vantix::devices {

// Milliseconds from a fixed point; only differences count.
using WaitClock = std::function<qint64()>;

// A monotonic clock of the machine.
WaitClock SteadyWaitClock();
// The clock waits and device timers use when they are not handed one: the
// innermost ScopedWaitClock's, else the steady clock.
qint64 WaitClockNow();
WaitClock CurrentWaitClock();

// Installs a clock (tests: a fake one) for the life of the object.
class ScopedWaitClock
{
public:
    explicit ScopedWaitClock(WaitClock clock);
    ~ScopedWaitClock();
    ScopedWaitClock(const ScopedWaitClock &) = delete;
    ScopedWaitClock &operator=(const ScopedWaitClock &) = delete;

private:
    WaitClock m_previous;
};

enum class WaitEnd { Done, Cancelled, Failed, TimedOut };

struct DeviceWait
{
    std::function<bool()> done;
    std::function<bool()> cancelled;
    std::function<bool()> failed;
    qint64 timeLimitMs = 0;
    WaitClock clock; // empty: CurrentWaitClock()
    int pollMs = 10;
};

WaitEnd WaitForDevice(const DeviceWait &wait);

// Lets events run for ms milliseconds; ends early (Cancelled) when
// cancelled holds. TimedOut is the normal end.
WaitEnd PauseForDevice(qint64 ms, std::function<bool()> cancelled = {});

// A single-shot timer for a moment on the wait clock (a device's message
// that is due); it goes off again when it went off early.
class ClockTimer : public QObject
{
public:
    explicit ClockTimer(std::function<void()> onDue, QObject *parent = nullptr);
    // Nothing stops the timer.
    void startFor(std::optional<qint64> at);

private:
    void elapsed();

    std::function<void()> m_onDue;
    std::optional<qint64> m_at;
    QTimer m_timer;
};

} // namespace vantix::devices
