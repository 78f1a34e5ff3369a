#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <sys/resource.h>

// What one step of a test costs: its wall time, the processor time the
// process spent on it, and how far it raised the process's peak resident
// memory (a step below an earlier peak shows 0).
//
// Other work on the machine stretches both clocks: the wall time waits for
// a core, and the processor time too grows beside other work (shared caches
// and memory, the cores' clock) and on a slower machine. So a bound on time
// guards against a blow-up (a reader gone quadratic, a wait made twice, a
// loop without end), never a speed: it is a count load does not change
// (rows, bytes, waits made) where there is one, or else BlowUpCpuMs or
// BlowUpWallMs of what the step takes on a quiet machine. How fast a step
// is is measured in benchmarks/.
namespace vantix::test {

// Bounds on a step's time that no load reaches but a blow-up passes: ten
// times the milliseconds the step takes on a quiet machine, and never below
// a floor, as a short step may lose whole slices of the scheduler (wall time)
// or of the clock's ticks (processor time).
constexpr qint64 BlowUpCpuMs(qint64 quietMs)
{
    return 10 * quietMs > 1000 ? 10 * quietMs : 1000;
}
constexpr qint64 BlowUpWallMs(qint64 quietMs)
{
    return 10 * quietMs > 5000 ? 10 * quietMs : 5000;
}

inline qint64 PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline qint64 ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Kilobytes from /proc/self/status ("VmRSS", "VmHWM"); -1 where unread.
inline long ProcStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current VmRSS.
inline bool ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The peak resident memory from here on, above what is resident now: the
// memory freed before is given back and the kernel's peak set to the
// present.
class PeakFromHere
{
public:
    PeakFromHere()
    {
        malloc_trim(0);
        m_reset = ResetPeakMemory();
        m_baseKb = ProcStatusKb("VmRSS");
    }
    bool reset() const { return m_reset; }
    // -1 where the peak could not be set back.
    qint64 growthKb() const { return m_reset && m_baseKb >= 0 ? ProcStatusKb("VmHWM") - m_baseKb : -1; }
    qint64 growthMb() const { return (ProcStatusKb("VmHWM") - m_baseKb) / 1024; }

private:
    bool m_reset = false;
    qint64 m_baseKb = 0;
};

class ResourceUse
{
public:
    ResourceUse()
        : m_peakBeforeKb(PeakResidentKb())
        , m_cpuBeforeMs(ProcessCpuMs())
    {
        m_clock.start();
    }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 cpuMs() const { return ProcessCpuMs() - m_cpuBeforeMs; }
    qint64 peakGrowthMb() const { return (PeakResidentKb() - m_peakBeforeKb) / 1024; }

private:
    qint64 m_peakBeforeKb;
    qint64 m_cpuBeforeMs;
    QElapsedTimer m_clock;
};

} // namespace vantix::test
