// Every writer that replaces a file, onto a full disk with an earlier file
// of the name: none reports success, the earlier file stays byte for byte,
// nothing is left beside it, and the cause names the full folder.
#include "benchmarks/replacing_writers.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vantix {
namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(FullDiskWriters, NoneReportsSuccessNoneChangesTheEarlierFileNoneLeavesAFile)
{
    test::TempDir dir;
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    QDir().mkpath(scratch);
    const QString folder = dir.filePath(QStringLiteral("full"));
    test::FullFolder disk(folder, "1m");
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const CollectedNotices notices;
    const std::vector<bench::ReplacingWriter> writers = bench::ReplacingWriters(scratch);

    // Leave 512 KiB free so each writer's earlier file can still be written before the folder is
    // filled.
    ASSERT_TRUE(disk.leaveRoom(512 * 1024));
    // The listing expected after every failed write: the filler plus one earlier file per writer,
    // sorted at 45 to match the sorted listing each write is checked against.
    QStringList present = {QStringLiteral(".filler")};
    for (const auto &writer : writers) {
        // Embedding the file name makes each earlier file's content distinct, so one writer's
        // leftover cannot pass as another's.
        const QByteArray earlier = "earlier " + writer.fileName.toUtf8();
        QFile file(QDir(folder).filePath(writer.fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size())
            << writer.name.toStdString();
        present << writer.fileName;
    }
    present.sort();
    // With no room left, every write below must fail.
    ASSERT_TRUE(disk.leaveRoom(0));

    const QString full = QStringLiteral("mappen \"%1\" är full.").arg(folder);
    for (const auto &writer : writers) {
        const std::string name = writer.name.toStdString();
        QString problem;
        EXPECT_FALSE(writer.write(folder, problem)) << name;
        EXPECT_EQ(bytesOf(QDir(folder).filePath(writer.fileName)), "earlier " + writer.fileName.toUtf8()) << name;
        // Hidden and system entries are listed too, so a leftover temporary file would make this
        // list differ from the expected one.
        QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        entries.sort();
        EXPECT_EQ(entries, present) << name;
        // Only writers with toldCause fill in problem; the cause must start with the file's own
        // line and end by naming the full folder.
        if (writer.toldCause) {
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Filen %1 kunde inte skrivas: ").arg(writer.fileName)) &&
                        problem.endsWith(full))
                << name << ": " << problem.toStdString();
        }
    }
}

} // namespace
} // namespace vantix
