// A file replaced whole or not at all: the new bytes under the name, or on
// a full disk the earlier file byte for byte, nothing left beside it and the
// cause told in the program's words.
#include "foundation/files/whole_file.h"

#include "foundation/files/file_lock.h"

#include "tests/common/file_size_limit.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/thread_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace vantix {
namespace {

// Lists hidden and system entries too, so a leftover temporary file whose name starts with a dot
// still shows up in the checks.
QStringList filesBeside(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file never
// matches an empty expectation.
QByteArray wholeBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A repeating pattern of 23 letters, so a truncated or shifted copy does not compare equal to the
// whole.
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
    // Mode 0640 is set first, so the check after the write shows the replacement kept the old mode
    // instead of a default one.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString problem;
    ASSERT_TRUE(WriteWholeFile(path, "ny", &problem)) << problem.toStdString();
    EXPECT_EQ(wholeBytes(path), QByteArray("ny"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only kort.ini remains: nothing used during the write stays beside it.
    EXPECT_EQ(filesBeside(dir.path()), QStringList{QStringLiteral("kort.ini")});

    // The file a link names is replaced; the link stays as it was.
    const QString link = dir.filePath(QStringLiteral("länk.ini"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(WriteWholeFile(link, "genom länken"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(wholeBytes(path), QByteArray("genom länken"));
    // Writing through the link left no extra entry beside either name.
    EXPECT_EQ(filesBeside(dir.path()), (QStringList{QStringLiteral("kort.ini"), QStringLiteral("länk.ini")}));

    // Not committed: the earlier file stays and the new one goes.
    {
        // The writer is opened and written, then destroyed without commit. The old content stays,
        // and the count of 2 shows its partial file went too.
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
    // The full folder gets a 128k size. Where the system cannot provide one, the test is skipped
    // rather than failed.
    test::FullFolder disk(folder, "128k");
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const QString path = QDir(folder).filePath(QStringLiteral("rapport.txt"));
    const QByteArray earlier = patternBytes(3000);
    // 16384 bytes of room are left, so the 3000 earlier bytes fit before the cases shrink the
    // room.
    ASSERT_TRUE(disk.leaveRoom(16384));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(earlier), earlier.size());
    }
    const QString full = QStringLiteral("Filen rapport.txt kunde inte skrivas: mappen \"%1\" är full.").arg(folder);
    // room is the bytes left free, size the new content's length, piece the bytes given to each
    // write call, and written whether the commit should succeed. For example, room for a part in
    // pieces offers 8192 free bytes to 20000 bytes in 1000-byte writes. The failure may come in a
    // write or in commit, and either way the earlier bytes stay.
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
    // stored tracks what the file must hold: the earlier bytes until a case commits.
    QByteArray stored = earlier;
    for (const auto &c : cases) {
        // Room is reset per case, since each case fills the folder differently.
        ASSERT_TRUE(disk.leaveRoom(c.room)) << c.name;
        const QByteArray bytes = patternBytes(c.size);
        WholeFileWriter file(path);
        bool ok = file.open();
        // The loop stops at the first failed write, and commit is tried only after every write
        // succeeded.
        for (qsizetype at = 0; ok && at < bytes.size(); at += c.piece)
            ok = file.write(bytes.mid(at, c.piece));
        ok = ok && file.commit();
        EXPECT_EQ(ok, c.written) << c.name;
        // Success leaves error() at 0 with no problem text. Any failure, in a write or in commit,
        // reports ENOSPC and names the full folder.
        if (c.written) {
            stored = bytes;
            EXPECT_EQ(file.error(), 0) << c.name;
            EXPECT_EQ(file.problem(), QString()) << c.name;
        } else {
            EXPECT_EQ(file.error(), ENOSPC) << c.name;
            EXPECT_EQ(file.problem(), full) << c.name;
        }
        // The file holds either the committed bytes or the previous content whole, and only the
        // filler and the file remain.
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
    // The folder does not exist, so the problem names the folder, and nothing is created in its
    // parent.
    EXPECT_FALSE(WriteWholeFile(QDir(folder).filePath(QStringLiteral("a.ini")), "x", &problem));
    EXPECT_EQ(problem, QStringLiteral("Filen a.ini kunde inte skrivas: mappen \"%1\" finns inte.").arg(folder));
    EXPECT_EQ(filesBeside(dir.path()), QStringList());
}

// A name of the folder's longest length is written and replaced, its new
// file made beside it under a name that fits too, and nothing stays beside.
TEST(WholeFileWriter, ANameUpToTheLongestAFolderTakesIsWritten)
{
    test::TempDir dir;
    const QString twoByte = QStringLiteral("\u00e5");
    // Names of 244 to 255 bytes in the local encoding. The 250-byte two-byte case has 125
    // characters, and the last case is one ASCII byte plus 127 two-byte characters, 255 bytes,
    // where a cut at an odd byte would split a character.
    const struct
    {
        const char *name;
        QString fileName;
    } cases[] = {
        {"244 bytes", QString(244, QLatin1Char('a'))},
        {"245 bytes", QString(245, QLatin1Char('b'))},
        {"250 bytes", QString(246, QLatin1Char('c')) + QStringLiteral(".ini")},
        {"255 bytes", QString(255, QLatin1Char('d'))},
        {"250 bytes of two-byte characters", twoByte.repeated(125)},
        {"255 bytes, a character across the cut", QStringLiteral("e") + twoByte.repeated(127)},
    };
    for (const auto &c : cases) {
        // Only checks that each case stays within 255 encoded bytes.
        ASSERT_EQ(QFile::encodeName(c.fileName).size() <= 255, true) << c.name;
        const QString path = dir.filePath(c.fileName);
        QString problem;
        // Written twice, so both making and replacing a file with a long name are covered.
        ASSERT_TRUE(WriteWholeFile(path, "first", &problem)) << c.name << ": " << problem.toStdString();
        ASSERT_TRUE(WriteWholeFile(path, "second", &problem)) << c.name << ": " << problem.toStdString();
        EXPECT_EQ(wholeBytes(path), QByteArray("second")) << c.name;
        EXPECT_EQ(filesBeside(dir.path()), QStringList{c.fileName}) << c.name;
        // Removed after each case, so the next case's single-entry check sees only its own name.
        QFile::remove(path);
    }
}

// Moves both access and modification times back by the given seconds, since the leftover cases
// differ by age.
void setAge(const QString &path, int seconds)
{
    const time_t then = std::time(nullptr) - seconds;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// What a killed write left beside a file goes with the next write of that
// file: only its own temporary names, of this user, unchanged for an hour,
// and never one that a running write holds.
TEST(WholeFileWriter, TheNextWriteRemovesWhatAKilledWriteOfTheFileLeft)
{
    test::TempDir dir;
    const QString longName = QString(250, QLatin1Char('k'));
    // The leftover name for a 250-character file keeps 244 of its characters: 2 for .~, 244, 1 for
    // the dot and 8 hex digits make 255 bytes.
    const QString longLeftover = QStringLiteral(".~") + QString(244, QLatin1Char('k')) + QStringLiteral(".0badf00d");
    // Each kept case differs from a removable leftover in one way: age under an hour, a held lock,
    // another file's name, upper-case digits, nine digits instead of eight, or another owner.
    const struct
    {
        const char *name;
        QString fileName;
        int age;
        bool held;
        bool otherUser;
        bool removed;
    } cases[] = {
        {"killed an hour and more ago", QStringLiteral(".~kort.ini.0123abcd"), 7200, false, false, true},
        {"a killed write of a long name", longLeftover, 7200, false, false, true},
        {"still being written, unchanged for long", QStringLiteral(".~kort.ini.89abcdef"), 7200, true, false, false},
        {"changed ten minutes ago", QStringLiteral(".~kort.ini.fedcba98"), 600, false, false, false},
        {"another file's", QStringLiteral(".~andra.ini.0123abcd"), 7200, false, false, false},
        {"not the writer's digits", QStringLiteral(".~kort.ini.0123ABCD"), 7200, false, false, false},
        {"longer than the writer's", QStringLiteral(".~kort.ini.0123abcd0"), 7200, false, false, false},
        {"another user's", QStringLiteral(".~kort.ini.76543210"), 7200, false, true, false},
    };
    std::vector<int> holds;
    for (const auto &c : cases) {
        // Changing the owner needs root, so that case is skipped otherwise, both here and when the
        // results are read.
        if (c.otherUser && ::geteuid() != 0)
            continue;
        const QString path = dir.write(c.fileName, "halv");
        if (c.otherUser) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), test::kOtherUser, test::kOtherUser), 0);
        }
        setAge(path, c.age);
        if (c.held) {
            // An exclusive flock kept open, as a running write would keep it. The descriptors
            // close only after the checks.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            holds.push_back(fd);
        }
    }
    // Each write clears leftovers of its own file name: kort.ini's short ones and the long name's
    // shortened one.
    ASSERT_TRUE(WriteWholeFile(dir.filePath(QStringLiteral("kort.ini")), "ny"));
    ASSERT_TRUE(WriteWholeFile(dir.filePath(longName), "lång"));
    const QStringList left = filesBeside(dir.path());
    for (const auto &c : cases) {
        if (c.otherUser && ::geteuid() != 0)
            continue;
        EXPECT_EQ(left.contains(c.fileName), !c.removed) << c.name;
    }
    EXPECT_EQ(wholeBytes(dir.filePath(QStringLiteral("kort.ini"))), QByteArray("ny"));
    for (const int fd : holds)
        ::close(fd);
}

// On a file system that takes no lock (flock fails there) a file is still
// written whole, unheld; and what a killed write left stays, as no run can
// tell it from a live one's.
TEST(WholeFileWriter, WhereNoLockCanBeTakenTheFileIsWrittenAndEveryLeftoverStays)
{
    test::TempDir dir;
    const QString leftover = dir.write(QStringLiteral(".~kort.ini.0123abcd"), "halv");
    setAge(leftover, 7200);
    // The lock call is replaced by one failing with ENOLCK. The empty function restores the normal
    // call right after the write, so the next write locks again.
    SetFileLockFunction([](int, int) {
        errno = ENOLCK;
        return -1;
    });
    const bool written = WriteWholeFile(dir.filePath(QStringLiteral("kort.ini")), "ny");
    SetFileLockFunction({});
    EXPECT_TRUE(written);
    EXPECT_EQ(wholeBytes(dir.filePath(QStringLiteral("kort.ini"))), QByteArray("ny"));
    EXPECT_EQ(filesBeside(dir.path()),
              (QStringList{QStringLiteral(".~kort.ini.0123abcd"), QStringLiteral("kort.ini")}));

    // Where locks are taken, it goes with the next write.
    ASSERT_TRUE(WriteWholeFile(dir.filePath(QStringLiteral("kort.ini")), "nyare"));
    EXPECT_EQ(filesBeside(dir.path()), QStringList{QStringLiteral("kort.ini")});
}

// Why a file could not be written, told by what stands in the way: the
// file itself where its folder could be written, the folder otherwise, and
// a file grown past what the file system takes as such, not as a full
// folder. Modes bind root too here (ThreadAsOtherUser).
TEST(WholeFileWriter, TheCauseIsTheFilesOrTheFoldersAsItIs)
{
    test::TempDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    // The top folder is opened to all, since the writes run on a thread as another user that must
    // reach the files.
    ASSERT_EQ(::chmod(top.constData(), 0777), 0);
    const QString folder = dir.path();
    const QString closed = dir.filePath(QStringLiteral("stängd"));
    ASSERT_TRUE(QDir().mkpath(closed));
    // The owner for the cases that count as the writer's own file: kOtherUser when running as
    // root, otherwise the current user.
    const uid_t self = ::geteuid() == 0 ? test::kOtherUser : ::geteuid();
    // The first two causes name the file, which cannot be written while its folder can. The third
    // names the folder, at 0555, though the file itself is 0644.
    const struct
    {
        const char *name;
        QString path;
        mode_t mode;
        uid_t owner;
        mode_t folderMode;
        QString cause;
    } cases[] = {
        {"a file its owner made read-only", dir.filePath(QStringLiteral("läs.ini")), 0444, self, 0777,
         QStringLiteral("filen \"%1\" är skrivskyddad").arg(dir.filePath(QStringLiteral("läs.ini")))},
        {"another user's file", dir.filePath(QStringLiteral("annans.ini")), 0644, 12345, 0777,
         QStringLiteral("filen \"%1\" är skrivskyddad").arg(dir.filePath(QStringLiteral("annans.ini")))},
        {"a writable file in a folder that cannot be written", QDir(closed).filePath(QStringLiteral("fri.ini")), 0644,
         self, 0555, QStringLiteral("mappen \"%1\" går inte att skriva i").arg(closed)},
    };
    for (const auto &c : cases) {
        // Giving a file to owner 12345 needs root, so that case runs only then.
        if (c.owner != self && ::geteuid() != 0)
            continue;
        const QByteArray path = QFile::encodeName(c.path);
        dir.write(QDir(folder).relativeFilePath(c.path), "gammal");
        ASSERT_EQ(::chown(path.constData(), c.owner, c.owner), 0) << c.name;
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0) << c.name;
        // The folder mode is set per case and set back to 0777 at the loop's end, so the next
        // case's file can be made.
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(c.path).absolutePath()).constData(), c.folderMode), 0);
        QString problem;
        bool written = false;
        {
            // Only the write runs as the other user. The checks after the scope use the test's own
            // rights.
            test::ThreadAsOtherUser user;
            ASSERT_EQ(user.problem(), QString());
            written = WriteWholeFile(c.path, "ny", &problem);
        }
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(problem, QStringLiteral("Filen %1 kunde inte skrivas: %2.").arg(QFileInfo(c.path).fileName(), c.cause))
            << c.name;
        // The old content stays whole after each refused write.
        EXPECT_EQ(wholeBytes(c.path), QByteArray("gammal")) << c.name;
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(c.path).absolutePath()).constData(), 0777), 0);
    }

    // A file size limit (a FAT32 stick's 4 GB, here the process's limit).
    const QString big = dir.filePath(QStringLiteral("stor.bin"));
    // The process file size limit is 4096 bytes, so writing 20000 bytes goes past it. The cause is
    // then "too big for the file system" in that folder, not a full folder.
    const test::LimitedWrite limited = test::UnderFileSizeLimit(4096, [&big](QString &problem) {
        return WriteWholeFile(big, QByteArray(20000, 'x'), &problem);
    });
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.error,
              QStringLiteral("Filen stor.bin kunde inte skrivas: filen blir för stor för filsystemet i mappen \"%1\".")
                  .arg(folder));
    // The refused write leaves no file, partial or whole, under the name.
    EXPECT_FALSE(QFileInfo::exists(big));
}

} // namespace
} // namespace vantix
