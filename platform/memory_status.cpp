/*
 * Works out four memory figures in bytes from the texts of /proc/meminfo and /proc/self/status and
 * the process's RLIMIT_AS soft limit. ReadSystemMemory gathers those three into one
 * MemoryReadings. MemoryStatusValueOf turns one kind into a number, reading fields through
 * ProcKilobyteField. GetMemoryStatusValue checks the kind first and only then calls the source, so
 * callers can pass readings of their own in place of /proc. A missing or unreadable field gives -1
 * instead of a guess.
 */
#include "platform/memory_status.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace vantix::platform {

namespace {

QByteArray ReadProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll(); // /proc files report no size, so read to the end
}

// The user part of the address space when no limit is set: 47 bits on the
// 64-bit systems this runs on, 3 GiB on a 32-bit one.
constexpr qint64 kUserAddressSpace = sizeof(void *) == 8 ? (qint64(1) << 47) : (qint64(3) << 30);

qint64 TotalVirtual(const MemoryReadings &readings)
{
    // A limit counts only when one is set and it is below the user address space. A 2 GiB limit on
    // 64 bits gives 2 GiB, and a limit above 2^47 gives 2^47.
    if (readings.addressSpaceLimit >= 0 && readings.addressSpaceLimit < kUserAddressSpace)
        return readings.addressSpaceLimit;
    return kUserAddressSpace;
}

qint64 AvailablePhysical(const QByteArray &meminfo)
{
    const qint64 available = ProcKilobyteField(meminfo, "MemAvailable");
    if (available >= 0)
        return available;
    // Kernels before 3.14 have no estimate: free memory plus the caches.
    const qint64 free = ProcKilobyteField(meminfo, "MemFree");
    if (free < 0)
        return -1;
    return free + std::max<qint64>(0, ProcKilobyteField(meminfo, "Buffers")) +
           std::max<qint64>(0, ProcKilobyteField(meminfo, "Cached"));
}

} // namespace

qint64 ProcKilobyteField(const QByteArray &text, const QByteArray &name)
{
    // The first line whose trimmed name before the colon equals name wins. "MemTotal:   16 kB"
    // gives "16" with unit 1024, so 16384. A value without "kB" is taken as plain bytes.
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != name)
            continue;
        QByteArray value = line.mid(colon + 1).trimmed();
        qint64 unit = 1;
        if (value.endsWith("kB")) {
            unit = 1024;
            value.chop(2);
        }
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        // Dividing the maximum by unit first rejects a number whose product would overflow,
        // without computing that product.
        if (!ok || number < 0 || number > std::numeric_limits<qint64>::max() / unit)
            return -1;
        return number * unit;
    }
    return -1;
}

MemoryReadings ReadSystemMemory()
{
    MemoryReadings readings;
    readings.meminfo = ReadProcFile("/proc/meminfo");
    readings.processStatus = ReadProcFile("/proc/self/status");
    rlimit limit{};
    // An unlimited soft limit, or one too large for qint64, leaves addressSpaceLimit at -1.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= rlim_t(std::numeric_limits<qint64>::max()))
        readings.addressSpaceLimit = qint64(limit.rlim_cur);
    return readings;
}

qint64 MemoryStatusValueOf(int kind, const MemoryReadings &readings)
{
    switch (kind) {
    case TotalPhysicalMemory:
        return ProcKilobyteField(readings.meminfo, "MemTotal");
    case AvailablePhysicalMemory:
        return AvailablePhysical(readings.meminfo);
    case TotalVirtualMemory:
        return TotalVirtual(readings);
    case AvailableVirtualMemory: {
        const qint64 used = ProcKilobyteField(readings.processStatus, "VmSize");
        if (used < 0)
            return -1;
        // VmSize is already in bytes here. The result is held at 0 when more is mapped than the
        // total allows, as after a limit lowered below the current size.
        return std::max<qint64>(0, TotalVirtual(readings) - used);
    }
    default:
        return -1;
    }
}

qint64 GetMemoryStatusValue(int kind, const MemorySource &source)
{
    // Kinds outside 0..3 return before source() runs, so they never cause a read of /proc.
    if (kind < TotalPhysicalMemory || kind > AvailableVirtualMemory)
        return -1;
    return MemoryStatusValueOf(kind, source());
}

} // namespace vantix::platform
