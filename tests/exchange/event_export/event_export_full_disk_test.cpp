/*
 * Checks that export writes cut short by a file size limit, which fails with EFBIG much like a
 * full disk, leave either the whole write or nothing. It also checks that the error carries the
 * system's text for EFBIG. UnderFileSizeLimit runs the callback under the given limit and returns
 * its result and error text.
 */
#include "exchange/event_export/event_export_files.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

// Export files on a full disk, without root: written under a file size limit.
using namespace vantix;
using namespace vantix::exchange;

namespace {

TEST(EventExportOnAFullDisk, AnAppendIsAWholeLineOrNothing)
{
    test::TempDir dir;
    // start is 13 + 8 = 21 bytes and ends in CR LF, so an append adds only the line and its CR LF:
    // 5003 + 2 = 5005 bytes.
    const QByteArray start = "Namn;Nummer\r\nAnna;1\r\n";
    const QByteArray line = "Bo;" + QByteArray(5000, 'x');
    const qint64 before = start.size();
    // Room 5004 holds the line but not its CR LF and must still fail; 5005 is the first that fits.
    const struct
    {
        qint64 room;
        bool written;
    } cases[] = {{0, false}, {1, false}, {1572, false}, {5003, false}, {5004, false}, {5005, true}, {9000, true}};
    for (const auto &k : cases) {
        // The file is rewritten each time so every case starts from the same 21 bytes.
        const QString path = dir.write(QStringLiteral("delad.txt"), start);
        const test::LimitedWrite r = test::UnderFileSizeLimit(rlim_t(before + k.room), [&](QString &error) {
            // The file is not empty, so the names line is not written.
            return AppendExportLine(path, line, QByteArray("Namn;Nummer"), kExportLockWait, error);
        });
        EXPECT_EQ(r.ok, k.written) << "room " << k.room << ": " << r.error.toStdString();
        const QByteArray after = dir.read(QStringLiteral("delad.txt"));
        if (k.written) {
            EXPECT_EQ(after, start + line + "\r\n") << "room " << k.room;
        } else {
            EXPECT_EQ(after, start) << "room " << k.room << ": no part of the line stays";
            EXPECT_TRUE(r.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.error.toStdString();
        }
    }
}

TEST(EventExportOnAFullDisk, ANumberedFileIsWholeUnderItsNameOrAbsent)
{
    // 204800 bytes: a limit one byte short fails and an exact limit succeeds; 4096 and 159744 stop
    // the write at block multiples part way.
    const QByteArray bytes(204800, 'e');
    const struct
    {
        rlim_t limit;
        bool written;
    } cases[] = {{0, false}, {4096, false}, {159744, false}, {204799, false}, {204800, true}};
    for (const auto &k : cases) {
        test::TempDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const test::LimitedWrite r = test::UnderFileSizeLimit(k.limit, [&](QString &error) {
            return WriteNumberedExportFile(folder, QStringLiteral("ev"), {}, QStringLiteral("exp"), 4, bytes, error)
                .has_value();
        });
        EXPECT_EQ(r.ok, k.written) << "limit " << k.limit << ": " << r.error.toStdString();
        // Hidden files are listed too, so a leftover hidden temporary file would also fail the
        // empty check.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (k.written) {
            EXPECT_EQ(files, QStringList{QStringLiteral("ev0001.exp")});
            EXPECT_EQ(dir.read(QStringLiteral("ev0001.exp")), bytes);
        } else {
            EXPECT_TRUE(files.isEmpty()) << "limit " << k.limit << ": " << files.join(' ').toStdString();
            EXPECT_TRUE(r.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.error.toStdString();
            // The message must come from the EFBIG error itself, not a generic text.
            EXPECT_FALSE(r.error.contains(QStringLiteral("Unknown error")));
        }
    }
}

} // namespace
