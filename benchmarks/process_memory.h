#pragma once
// The process's own memory figures for the benchmarks: what it holds now
// and its peak since the peak was last set back.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantix::bench {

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

} // namespace vantix::bench
