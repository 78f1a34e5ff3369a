/*
 * Tests WaitForDevice and PauseForDevice, which run the event loop until a DeviceWait's predicates
 * settle the outcome. Timers queued with QTimer::singleShot change flags while the wait is
 * running. SteppingClock replaces the clock, either for one wait through wait.clock or for a whole
 * scope through ScopedWaitClock, so time limits are reached after a few reads instead of in real
 * time.
 */
#include "devices/device_wait.h"
#include "tests/devices/device_fixture.h"

#include "foundation/progress/operation_guard.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace vantix::devices;
using vantix::devices::testing::SteppingClock;

namespace {

TEST(DeviceWait, EndsWhenAnEventMakesTheConditionHold)
{
    bool replied = false;
    bool busyDuringWait = false;
    QTimer::singleShot(5, [&] {
        // This is read inside the timer callback, so it shows whether an operation is marked
        // running during the wait; the last expectation then checks that the mark is cleared once
        // the wait ends.
        busyDuringWait = vantix::OperationRunning();
        replied = true;
    });
    DeviceWait wait;
    wait.done = [&] { return replied; };
    wait.timeLimitMs = 5000;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Done);
    EXPECT_TRUE(busyDuringWait);
    EXPECT_FALSE(vantix::OperationRunning());
}

TEST(DeviceWait, ChecksCancelBeforeFailureBeforeTheCondition)
{
    DeviceWait wait;
    wait.done = [] { return true; };
    wait.failed = [] { return true; };
    wait.cancelled = [] { return true; };
    // All three predicates are true, so the results show the order of the checks: cancelled, then
    // failed, then done. A zero time limit still lets the predicates be checked, as the final Done
    // result shows.
    wait.timeLimitMs = 0;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Cancelled);
    wait.cancelled = nullptr;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Failed);
    wait.failed = nullptr;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Done);
}

TEST(DeviceWait, AnErrorDuringTheWaitEndsIt)
{
    bool portError = false;
    QTimer::singleShot(5, [&] { portError = true; });
    DeviceWait wait;
    wait.done = [] { return false; };
    wait.failed = [&] { return portError; };
    wait.timeLimitMs = 5000;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Failed);
}

TEST(DeviceWait, ASilentDeviceRunsIntoTheTimeLimitOnTheGivenClock)
{
    // Each clock read adds 10000 ms, so the 60000 ms limit is passed after a handful of reads. The
    // bounds below allow only 60000 to 90000.
    const SteppingClock clock{10000};
    DeviceWait wait;
    wait.done = [] { return false; };
    wait.timeLimitMs = 60000;
    wait.clock = clock;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::TimedOut);
    EXPECT_GE(*clock.now, 60000);
    EXPECT_LT(*clock.now, 100000);
}

TEST(DeviceWait, APauseUsesTheInstalledClockAndEndsEarlyWhenCancelled)
{
    const SteppingClock clock{1000};
    {
        const ScopedWaitClock installed(clock);
        EXPECT_EQ(PauseForDevice(5000), WaitEnd::TimedOut);
        EXPECT_GE(*clock.now, 5000);
        bool reset = false;
        // A zero-delay timer fires on the first pass of the event loop, so the hour-long pause
        // ends as Cancelled instead of running out on the stepping clock.
        QTimer::singleShot(0, [&] { reset = true; });
        EXPECT_EQ(PauseForDevice(3600000, [&] { return reset; }), WaitEnd::Cancelled);
    }
    const qint64 before = *clock.now;
    // Once the ScopedWaitClock is out of scope, a read must leave the stepping clock untouched,
    // which shows that the previous clock was restored.
    WaitClockNow();
    EXPECT_EQ(*clock.now, before); // the steady clock is back
}

TEST(DeviceWait, WaitsNestAndTheInnerEndsFirst)
{
    bool inner = false;
    bool outer = false;
    WaitEnd innerEnd = WaitEnd::TimedOut;
    // The inner wait runs inside a timer callback of the outer wait's event loop. The outer wait
    // can finish only after the inner one has returned and set outer.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(5, [&] { inner = true; });
        DeviceWait wait;
        wait.done = [&] { return inner; };
        wait.timeLimitMs = 5000;
        innerEnd = WaitForDevice(wait);
        outer = true;
    });
    DeviceWait wait;
    wait.done = [&] { return outer; };
    wait.timeLimitMs = 5000;
    EXPECT_EQ(WaitForDevice(wait), WaitEnd::Done);
    EXPECT_EQ(innerEnd, WaitEnd::Done);
}

} // namespace
