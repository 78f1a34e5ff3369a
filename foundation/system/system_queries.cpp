/*
 * Answers keyboard, mouse and timing queries. Without a QGuiApplication, the key queries report no
 * modifier and the mouse reads 0. The stopwatches read steady_clock in milliseconds since its
 * epoch.
 */
#include "foundation/system/system_queries.h"

#include <QCursor>
#include <QGuiApplication>

#include <chrono>

namespace vantix {

namespace {

qint64 MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Stopwatch &GlobalStopwatch()
{
    static Stopwatch watch;
    return watch;
}

bool HasGui()
{
    // qobject_cast yields null for a plain QCoreApplication or for no application at all.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

Qt::KeyboardModifiers Modifiers()
{
    if (!HasGui())
        return Qt::NoModifier;
    return QGuiApplication::queryKeyboardModifiers();
}

} // namespace

bool IsWow64()
{
    return false;
}

bool IsShiftDown()
{
    return Modifiers().testFlag(Qt::ShiftModifier);
}

bool IsCtrlDown()
{
    return Modifiers().testFlag(Qt::ControlModifier);
}

int GetMouseX()
{
    return HasGui() ? QCursor::pos().x() : 0;
}

int GetMouseY()
{
    return HasGui() ? QCursor::pos().y() : 0;
}

qint64 Stopwatch::restart()
{
    m_start = MonotonicMs();
    return m_start;
}

qint64 Stopwatch::elapsed() const
{
    return MonotonicMs() - m_start;
}

// Returns the start reading itself, which is a clock value and not zero. StopwatchElapsed
// subtracts it from the current reading.
qint64 StartStopwatch()
{
    return GlobalStopwatch().restart();
}

qint64 StopwatchElapsed()
{
    return GlobalStopwatch().elapsed();
}

} // namespace vantix
