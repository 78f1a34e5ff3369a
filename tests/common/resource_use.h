#pragma once

#include <QElapsedTimer>

#include <sys/resource.h>

// What one step of a test costs: its wall time and how far it raised the
// process's peak resident memory (a step below an earlier peak shows 0).
namespace vantix::test {

inline qint64 PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ResourceUse
{
public:
    ResourceUse()
        : m_peakBeforeKb(PeakResidentKb())
    {
        m_clock.start();
    }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    qint64 peakGrowthMb() const { return (PeakResidentKb() - m_peakBeforeKb) / 1024; }

private:
    qint64 m_peakBeforeKb;
    QElapsedTimer m_clock;
};

} // namespace vantix::test
