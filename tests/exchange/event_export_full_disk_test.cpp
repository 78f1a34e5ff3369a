/*
 * Checks that export writes leave a file either whole or untouched when the disk fills. For each
 * case the test forks a child that sets a file size limit just above the existing content and runs
 * one export call. The child pipes its error text back to the parent. The parent then compares
 * what is on disk with either the full result or the original, and checks that the error text
 * names EFBIG.
 */
#include "exchange/event_export_files.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Export files on a full disk, without root: a child process writes under a
// file size limit (RLIMIT_FSIZE, SIGXFSZ ignored, so a write past it stops
// short or fails with EFBIG as on a full disk).
using namespace vantix;
using namespace vantix::exchange;

namespace {

// Outcome of the child: ok holds only for a normal exit with status 0, and error holds whatever
// text the write reported.
struct ChildResult
{
    bool ok = false;
    QString error;
};

// Runs write in a child limited to files of `limit` bytes.
ChildResult UnderFileSizeLimit(rlim_t limit, const std::function<bool(QString &)> &write)
{
    // The child's error text travels through this pipe, and the parent reads until end of file,
    // which comes once every write end is closed.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, QStringLiteral("no pipe")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        QString error;
        const bool ok = write(error);
        const QByteArray text = error.toUtf8();
        // The error text is sent before exit, so the exit status alone carries success and the
        // text carries the reason.
        if (::write(pipeFds[1], text.constData(), std::size_t(text.size())) < 0) {
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // Because the parent closed its write end, read returns 0 once the child exits; reading before
    // waitpid keeps a long error text from filling the pipe and blocking the child.
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts as failed even if it sent no error text.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, QString::fromUtf8(text)};
}

TEST(EventExportOnAFullDisk, AnAppendIsAWholeLineOrNothing)
{
    test::TempDir dir;
    const QByteArray start = "Namn;Nummer\r\nAnna;1\r\n";
    // The line is 5003 bytes and the append adds CRLF, so it needs 5005 bytes of room past the
    // 21-byte start.
    const QByteArray line = "Bo;" + QByteArray(5000, 'x');
    const qint64 before = start.size();
    const struct
    {
        qint64 room;
        bool written;
    } cases[] = {{0, false}, {1, false}, {1572, false}, {5003, false}, {5004, false}, {5005, true}, {9000, true}};
    for (const auto &k : cases) {
        // The file is rewritten for each case so a failed case cannot leave content behind for the
        // next.
        const QString path = dir.write(QStringLiteral("delad.txt"), start);
        const ChildResult r = UnderFileSizeLimit(rlim_t(before + k.room), [&](QString &error) {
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
    const QByteArray bytes(204800, 'e');
    const struct
    {
        rlim_t limit;
        bool written;
    } cases[] = {{0, false}, {4096, false}, {159744, false}, {204799, false}, {204800, true}};
    for (const auto &k : cases) {
        test::TempDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const ChildResult r = UnderFileSizeLimit(k.limit, [&](QString &error) {
            return WriteNumberedExportFile(folder, QStringLiteral("ev"), {}, QStringLiteral("exp"), 4, bytes, error)
                .has_value();
        });
        EXPECT_EQ(r.ok, k.written) << "limit " << k.limit << ": " << r.error.toStdString();
        // QDir::Hidden also lists dot files, so a partial file left under a hidden name would fail
        // the empty check.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (k.written) {
            EXPECT_EQ(files, QStringList{QStringLiteral("ev0001.exp")});
            EXPECT_EQ(dir.read(QStringLiteral("ev0001.exp")), bytes);
        } else {
            EXPECT_TRUE(files.isEmpty()) << "limit " << k.limit << ": " << files.join(' ').toStdString();
            // The failure must carry the system's own EFBIG text rather than a generic unknown
            // error.
            EXPECT_TRUE(r.error.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << r.error.toStdString();
            EXPECT_FALSE(r.error.contains(QStringLiteral("Unknown error")));
        }
    }
}

} // namespace
