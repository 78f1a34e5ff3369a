#pragma once

#include <QElapsedTimer>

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
