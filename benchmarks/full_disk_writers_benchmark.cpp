// Every writer of the program that replaces a file, driven onto a full disk
// with an earlier file of the same name: a small tmpfs with no room left,
// then with room for about half of what the writer writes; and under a file
// size limit (RLIMIT_FSIZE, SIGXFSZ ignored as the program ignores it) of
// half what it writes, in a folder with room. Prints a table: writer | case
// | reported success? | earlier file unchanged? | files left beside | cause
// told. The bound: with no room, or under the limit, no writer reports
// success, no earlier file changes and no file is left beside, and the
// cause is the full folder or the file too big; with half the room a writer
// that reports success has put its whole new file in place.
// Needs root (a tmpfs in a mount namespace of its own).
// Run by hand: build/benchmarks/bench_full_disk_writers

#include "benchmarks/replacing_writers.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>

using namespace vantix;

namespace {

QStringList entriesOf(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                 QDir::System);
    entries.removeAll(QStringLiteral(".filler"));
    entries.sort();
    return entries;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void clearFolder(const QString &folder)
{
    for (const QString &name : entriesOf(folder)) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As the program: a write past a file size limit fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TempDir dir;
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    const QString roomy = dir.filePath(QStringLiteral("roomy"));
    QDir().mkpath(scratch);
    QDir().mkpath(roomy);
    const QString folder = dir.filePath(QStringLiteral("full"));
    test::FullFolder disk(folder, "4m");
    if (!disk.problem().isEmpty()) {
        std::fprintf(stderr, "no full disk: %s\n", qPrintable(disk.problem()));
        return 1;
    }
    const CollectedNotices notices;
    const std::vector<bench::ReplacingWriter> writers = bench::ReplacingWriters(scratch);

    std::printf("%-36s | %-17s | %-18s | %-22s | %-17s | %s\n", "writer", "case", "reported success?",
                "earlier file unchanged?", "files left beside", "cause told");
    int successes = 0, changed = 0, left = 0, cut = 0, untold = 0;
    int limitSuccesses = 0, limitChanged = 0;
    for (const auto &writer : writers) {
        // What it writes when it has room.
        QString problem;
        const bool roomyOk = writer.write(roomy, problem);
        const qint64 size = roomyOk ? QFileInfo(QDir(roomy).filePath(writer.fileName)).size() : -1;
        const QByteArray earlier = "earlier " + writer.fileName.toUtf8();
        enum class Case { NoRoom, HalfRoom, SizeLimit };
        for (const Case c : {Case::NoRoom, Case::HalfRoom, Case::SizeLimit}) {
            // Under the size limit the disk has room.
            disk.leaveRoom(2 * 1024 * 1024);
            clearFolder(folder);
            const QString path = QDir(folder).filePath(writer.fileName);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(earlier) != earlier.size())
                return 1;
            file.close();
            problem.clear();
            bool ok = false;
            QString named;
            if (c == Case::SizeLimit) {
                named = QStringLiteral("size limit %1").arg(size / 2);
                // This process's own limit, put back at once: the files it
                // writes past it fail with EFBIG.
                rlimit before{};
                ::getrlimit(RLIMIT_FSIZE, &before);
                const rlimit limited{rlim_t(std::max<qint64>(size / 2, 1)), before.rlim_max};
                if (::setrlimit(RLIMIT_FSIZE, &limited) != 0)
                    return 1;
                ok = writer.write(folder, problem);
                ::setrlimit(RLIMIT_FSIZE, &before);
            } else {
                const qint64 room = c == Case::NoRoom ? 0 : size / 2;
                named = QStringLiteral("room %1").arg(room);
                disk.leaveRoom(room);
                ok = writer.write(folder, problem);
            }
            const QByteArray now = bytesOf(path);
            QStringList beside = entriesOf(folder);
            beside.removeAll(writer.fileName);
            const bool unchanged = now == earlier;
            const bool whole = ok && now.size() == size;
            const QString state = unchanged ? QStringLiteral("yes")
                                      : whole ? QStringLiteral("no: new file whole")
                                              : QStringLiteral("no: %1 bytes").arg(now.size());
            const QString cause =
                c == Case::SizeLimit ? QStringLiteral("för stor") : QStringLiteral("är full");
            const bool told = ok || !writer.toldCause || problem.contains(cause);
            std::printf("%-36s | %-17s | %-18s | %-22s | %-17s | %s\n", qPrintable(writer.name),
                        qPrintable(named), ok ? "yes" : "no", qPrintable(state),
                        beside.isEmpty() ? "none" : qPrintable(beside.join(QLatin1Char(' '))),
                        ok                 ? "-"
                        : writer.toldCause ? qPrintable(problem)
                                           : "(traced)");
            if (c == Case::NoRoom) {
                successes += ok;
                changed += !unchanged;
            } else if (c == Case::SizeLimit) {
                limitSuccesses += ok;
                limitChanged += !unchanged;
            }
            left += !beside.isEmpty();
            cut += !unchanged && !whole;
            untold += !told;
        }
    }
    std::printf(
        "\n%zu writers. No room: %d reported success, %d earlier files changed. Size limit: %d reported "
        "success, %d earlier files changed. Every case: %d with files left beside, %d files neither "
        "earlier nor whole, %d failures without their cause.\n",
        writers.size(), successes, changed, limitSuccesses, limitChanged, left, cut, untold);
    return successes == 0 && changed == 0 && limitSuccesses == 0 && limitChanged == 0 && left == 0 &&
                   cut == 0 && untold == 0
               ? 0
               : 2;
}
