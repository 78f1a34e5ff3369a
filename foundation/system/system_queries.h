#pragma once

#include <QtGlobal>

// Small queries of the running system: keys, mouse, a millisecond stopwatch.
namespace vantix {

// A 32-bit process on 64-bit Windows; never the case here.
bool IsWow64();
bool IsShiftDown();
bool IsCtrlDown();
int GetMouseX();
int GetMouseY();

// Milliseconds on a monotonic 64-bit clock, from one object's start.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    qint64 restart();
    qint64 elapsed() const;

private:
    qint64 m_start = 0;
};

// The program-wide stopwatch: a second start restarts it for every user.
// Returns the clock's current reading in milliseconds.
qint64 StartStopwatch();
qint64 StopwatchElapsed();

} // namespace vantix
