// A file replaced whole or not at all: the new bytes under the name, or on
// a full disk the earlier file byte for byte, nothing left beside it and the
// cause told in the program's words.
#include "foundation/files/whole_file.h"

#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vantix {
namespace {

QStringList filesBeside(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

QByteArray wholeBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 23);
    return bytes;
}

TEST(WholeFileWriter, ReplacesTheFileKeepingItsPermissionsAndALinkStaysALink)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("kort.ini"), "gammal");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString problem;
    ASSERT_TRUE(WriteWholeFile(path, "ny", &problem)) << problem.toStdString();
    EXPECT_EQ(wholeBytes(path), QByteArray("ny"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesBeside(dir.path()), QStringList{QStringLiteral("kort.ini")});

    // The file a link names is replaced; the link stays as it was.
    const QString link = dir.filePath(QStringLiteral("länk.ini"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(WriteWholeFile(link, "genom länken"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(wholeBytes(path), QByteArray("genom länken"));
    EXPECT_EQ(filesBeside(dir.path()), (QStringList{QStringLiteral("kort.ini"), QStringLiteral("länk.ini")}));

    // Not committed: the earlier file stays and the new one goes.
    {
        WholeFileWriter file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(QByteArray("halv")));
    }
    EXPECT_EQ(wholeBytes(path), QByteArray("genom länken"));
    EXPECT_EQ(filesBeside(dir.path()).size(), 2);
}

TEST(WholeFileWriter, OnAFullDiskTheEarlierFileStaysAndTheFullFolderIsNamed)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("full"));
    test::FullFolder disk(folder, "128k");
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const QString path = QDir(folder).filePath(QStringLiteral("rapport.txt"));
    const QByteArray earlier = patternBytes(3000);
    ASSERT_TRUE(disk.leaveRoom(16384));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    const QString full = QStringLiteral("Filen rapport.txt kunde inte skrivas: mappen \"%1\" är full.").arg(folder);
    const struct
    {
        const char *name;
        qint64 room;
        qsizetype size;
        qsizetype piece;
        bool written;
    } cases[] = {
        {"no room at all, a few bytes at once", 0, 100, 100, false},
        {"room for a part, in pieces", 8192, 20000, 1000, false},
        {"room for a part, at once", 8192, 20000, 20000, false},
        {"room enough, in pieces", 40960, 20000, 1000, true},
    };
    QByteArray stored = earlier;
    for (const auto &c : cases) {
        ASSERT_TRUE(disk.leaveRoom(c.room)) << c.name;
        const QByteArray bytes = patternBytes(c.size);
        WholeFileWriter file(path);
        bool ok = file.open();
        for (qsizetype at = 0; ok && at < bytes.size(); at += c.piece)
            ok = file.write(bytes.mid(at, c.piece));
        ok = ok && file.commit();
        EXPECT_EQ(ok, c.written) << c.name;
        if (c.written) {
            stored = bytes;
            EXPECT_EQ(file.error(), 0) << c.name;
            EXPECT_EQ(file.problem(), QString()) << c.name;
        } else {
            EXPECT_EQ(file.error(), ENOSPC) << c.name;
            EXPECT_EQ(file.problem(), full) << c.name;
        }
        EXPECT_EQ(wholeBytes(path), stored) << c.name;
        EXPECT_EQ(filesBeside(folder), (QStringList{QStringLiteral(".filler"), QStringLiteral("rapport.txt")}))
            << c.name;
    }
}

TEST(WholeFileWriter, AMissingFolderIsNamed)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("saknas"));
    QString problem;
    EXPECT_FALSE(WriteWholeFile(QDir(folder).filePath(QStringLiteral("a.ini")), "x", &problem));
    EXPECT_EQ(problem, QStringLiteral("Filen a.ini kunde inte skrivas: mappen \"%1\" finns inte.").arg(folder));
    EXPECT_EQ(filesBeside(dir.path()), QStringList());
}

} // namespace
} // namespace vantix
