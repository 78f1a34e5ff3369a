// Every writer of the program that replaces a file, driven onto a full disk
// with an earlier file of the same name: a small tmpfs with no room left,
// then with room for about half of what the writer writes. Prints a table:
// writer | room | reported success? | earlier file unchanged? | files left
// beside | cause told. The bound: with no room, no writer reports success,
// no earlier file changes and no file is left beside; with half the room a
// writer that reports success has put its whole new file in place.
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

#include <cstdio>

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

    std::printf("%-36s | %-6s | %-18s | %-22s | %-17s | %s\n", "writer", "room", "reported success?",
                "earlier file unchanged?", "files left beside", "cause told");
    int successes = 0, changed = 0, left = 0, cut = 0, untold = 0;
    for (const auto &writer : writers) {
        // What it writes when it has room.
        QString problem;
        const bool roomyOk = writer.write(roomy, problem);
        const qint64 size = roomyOk ? QFileInfo(QDir(roomy).filePath(writer.fileName)).size() : -1;
        const QByteArray earlier = "earlier " + writer.fileName.toUtf8();
        for (const qint64 room : {qint64(0), size / 2}) {
            disk.leaveRoom(2 * 1024 * 1024);
            clearFolder(folder);
            const QString path = QDir(folder).filePath(writer.fileName);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(earlier) != earlier.size())
                return 1;
            file.close();
            disk.leaveRoom(room);
            problem.clear();
            const bool ok = writer.write(folder, problem);
            const QByteArray now = bytesOf(path);
            QStringList beside = entriesOf(folder);
            beside.removeAll(writer.fileName);
            const bool unchanged = now == earlier;
            const bool whole = ok && now.size() == size;
            const QString state = unchanged ? QStringLiteral("yes")
                                      : whole ? QStringLiteral("no: new file whole")
                                              : QStringLiteral("no: %1 bytes").arg(now.size());
            const bool told = ok || !writer.toldCause || problem.contains(QStringLiteral("är full"));
            std::printf("%-36s | %6lld | %-18s | %-22s | %-17s | %s\n", qPrintable(writer.name),
                        static_cast<long long>(room), ok ? "yes" : "no", qPrintable(state),
                        beside.isEmpty() ? "none" : qPrintable(beside.join(QLatin1Char(' '))),
                        ok ? "-" : writer.toldCause ? qPrintable(problem) : "(traced)");
            if (room == 0) {
                successes += ok;
                changed += !unchanged;
            }
            left += !beside.isEmpty();
            cut += !unchanged && !whole;
            untold += !told;
        }
    }
    std::printf("\n%zu writers. No room: %d reported success, %d earlier files changed. Either room: %d with "
                "files left beside, %d files neither earlier nor whole, %d failures without their cause.\n",
                writers.size(), successes, changed, left, cut, untold);
    return successes == 0 && changed == 0 && left == 0 && cut == 0 && untold == 0 ? 0 : 2;
}
