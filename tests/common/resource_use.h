#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <sys/resource.h>

// What one step of a test costs: its wall time, the processor time the
// process spent on it, and how far it raised the process's peak resident
// memory (a step below an earlier peak shows 0). A reader's bound is checked
// on its processor time, which other work on a loaded machine does not
// stretch; the wall time is for steps that wait.
namespace vantix::test {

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
