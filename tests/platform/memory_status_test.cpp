/*
 * Tests how GetMemoryStatusValue works out physical and virtual memory figures from meminfo and
 * status texts and an address-space limit, and finally checks it against the running system.
 * Fixed() wraps chosen readings in a source, so each test decides exactly what gets read.
 */
#include "platform/memory_status.h"

#include <gtest/gtest.h>

using namespace vantix::platform;

namespace {

// A machine with 64 GiB: more than any 32-bit figure can carry.
const QByteArray kMeminfo = "MemTotal:       67108864 kB\n"
                            "MemFree:         1048576 kB\n"
                            "MemAvailable:   50331648 kB\n"
                            "Buffers:          204800 kB\n"
                            "Cached:          4194304 kB\n"
                            "HugePages_Total:       0\n";
// Its VmSize of 256 MiB is the amount that the available virtual figure subtracts in the tests
// below.
const QByteArray kStatus = "Name:\ttest_platform\nVmPeak:\t  300000 kB\nVmSize:\t  262144 kB\n";

// The source returns the same readings on every call, and limit defaults to -1 for the tests that
// set no address-space limit.
MemorySource Fixed(const QByteArray &meminfo, const QByteArray &status, qint64 limit = -1)
{
    return [=] { return MemoryReadings{meminfo, status, limit}; };
}

TEST(MemoryStatus, FiguresAreTrueSixtyFourBitByteCounts)
{
    const MemorySource source = Fixed(kMeminfo, kStatus);
    // 67108864 kB is 64 GiB and MemAvailable's 50331648 kB is 48 GiB; with no limit, the virtual
    // total is 2^47 bytes, and the available virtual figure is that less the 256 MiB of VmSize.
    EXPECT_EQ(GetMemoryStatusValue(TotalPhysicalMemory, source), qint64(64) << 30);
    EXPECT_EQ(GetMemoryStatusValue(AvailablePhysicalMemory, source), qint64(48) << 30);
    EXPECT_EQ(GetMemoryStatusValue(TotalVirtualMemory, source), qint64(1) << 47);
    EXPECT_EQ(GetMemoryStatusValue(AvailableVirtualMemory, source), (qint64(1) << 47) - (qint64(256) << 20));
}

TEST(MemoryStatus, OtherKindsGiveMinusOneWithoutReading)
{
    int reads = 0;
    const MemorySource counting = [&reads] {
        ++reads;
        return MemoryReadings{kMeminfo, kStatus, -1};
    };
    // Kinds outside the known ones give -1 before the source is ever called, as the read count of
    // zero shows.
    for (const int kind : {-1, 4, 99})
        EXPECT_EQ(GetMemoryStatusValue(kind, counting), -1) << kind;
    EXPECT_EQ(reads, 0);
}

TEST(MemoryStatus, AnAddressSpaceLimitBoundsTheVirtualFigures)
{
    const MemorySource limited = Fixed(kMeminfo, kStatus, qint64(1) << 30);
    EXPECT_EQ(GetMemoryStatusValue(TotalVirtualMemory, limited), qint64(1) << 30);
    EXPECT_EQ(GetMemoryStatusValue(AvailableVirtualMemory, limited), (qint64(1) << 30) - (qint64(256) << 20));
    // A process already past its limit has nothing left, not a negative amount.
    const MemorySource exceeded = Fixed(kMeminfo, kStatus, qint64(100) << 20);
    EXPECT_EQ(GetMemoryStatusValue(AvailableVirtualMemory, exceeded), 0);
}

TEST(MemoryStatus, OldKernelsWithoutAnEstimateAddTheCachesToFreeMemory)
{
    const QByteArray old = "MemTotal: 2048 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n";
    // With no MemAvailable, 100 kB free plus 20 kB of buffers plus 300 kB cached gives 420 kB,
    // returned in bytes.
    EXPECT_EQ(GetMemoryStatusValue(AvailablePhysicalMemory, Fixed(old, kStatus)), 420 * 1024);
}

TEST(MemoryStatus, MissingOrDamagedReadingsGiveMinusOne)
{
    const MemorySource empty = Fixed({}, {});
    EXPECT_EQ(GetMemoryStatusValue(TotalPhysicalMemory, empty), -1);
    EXPECT_EQ(GetMemoryStatusValue(AvailablePhysicalMemory, empty), -1);
    EXPECT_EQ(GetMemoryStatusValue(AvailableVirtualMemory, empty), -1);
    EXPECT_EQ(ProcKilobyteField("MemTotal: lots kB\n", "MemTotal"), -1);
    // A figure too large for 64 bits counts as damaged, just like one that is not a number.
    EXPECT_EQ(ProcKilobyteField("MemTotal: 99999999999999999999 kB\n", "MemTotal"), -1);
    // A name is matched whole, not as the start of another.
    EXPECT_EQ(ProcKilobyteField("MemTotalX: 5 kB\nMemTotal: 7 kB\n", "MemTotal"), 7 * 1024);
}

TEST(MemoryStatus, TheRunningSystemReportsPlausibleFigures)
{
    const qint64 total = GetMemoryStatusValue(TotalPhysicalMemory);
    const qint64 available = GetMemoryStatusValue(AvailablePhysicalMemory);
    // Only bounds are checked on the live system: more than 16 MiB of memory in all, and available
    // figures that are positive and at most their totals.
    EXPECT_GT(total, qint64(16) << 20);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_GT(GetMemoryStatusValue(AvailableVirtualMemory), 0);
    EXPECT_LE(GetMemoryStatusValue(AvailableVirtualMemory), GetMemoryStatusValue(TotalVirtualMemory));
}

} // namespace
