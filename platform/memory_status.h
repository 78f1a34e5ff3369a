#pragma once

#include <QByteArray>

#include <functional>

// The machine's memory figures and the process's address space, read from
// /proc. Values are byte counts in 64 bits, never cut to 32.
namespace vantix::platform {

enum MemoryStatusKind : int {
    TotalPhysicalMemory = 0,
    AvailablePhysicalMemory = 1,
    TotalVirtualMemory = 2,    // address space the process may use
    AvailableVirtualMemory = 3, // the part of it not yet mapped
};

// What the figures are computed from: the texts of /proc/meminfo and
// /proc/self/status and the process's address-space limit (-1: none set).
struct MemoryReadings
{
    QByteArray meminfo;
    QByteArray processStatus;
    qint64 addressSpaceLimit = -1;
};
using MemorySource = std::function<MemoryReadings()>;

// Reads the running system.
MemoryReadings ReadSystemMemory();

// The figure of one kind in bytes; -1 for another kind or a figure the
// readings do not hold.
qint64 GetMemoryStatusValue(int kind, const MemorySource &source = ReadSystemMemory);
qint64 MemoryStatusValueOf(int kind, const MemoryReadings &readings);

// A "Name:   1234 kB" line of a /proc text in bytes; -1 when absent.
qint64 ProcKilobyteField(const QByteArray &text, const QByteArray &name);

} // namespace vantix::platform
