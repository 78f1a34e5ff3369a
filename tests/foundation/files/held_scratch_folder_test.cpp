// A run's private scratch folder: its owner's alone with what it holds,
// held while it lives so that no other run takes it for a killed one's,
// gone on every return, and what a killed run of the same kind left gone
// with the next run after the hour.
#include "foundation/files/held_scratch_folder.h"

#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace vantix {
namespace held_scratch_folder_test {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat seen = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &seen), 0) << path.toStdString();
    return seen.st_mode & 07777;
}

void setAge(const QString &path, int seconds)
{
    const time_t then = std::time(nullptr) - seconds;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// Whether another open of the folder could take its lock now.
bool lockable(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST(HeldScratchFolder, HoldsItsOwnersFilesAloneWhileItLivesAndGoesWithThem)
{
    test::TempDir dir;
    QString path;
    {
        std::optional<HeldScratchFolder> folder;
        folder.emplace(dir.path(), QStringLiteral(".run-"));
        ASSERT_TRUE(folder->made()) << folder->error();
        EXPECT_EQ(folder->error(), 0);
        path = folder->path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral("^\\.run-[A-Za-z0-9]{6}$"))))
            << path.toStdString();
        EXPECT_EQ(modeOf(path), mode_t(0700));
        EXPECT_FALSE(lockable(path)) << "held while it lives";

        int error = 0;
        ASSERT_TRUE(folder->writeFile(QStringLiteral("keys.key"), "A=FFFFFFFFFFFF\r\n", &error)) << error;
        EXPECT_EQ(modeOf(path + QStringLiteral("/keys.key")), mode_t(0600));
        QFile written(path + QStringLiteral("/keys.key"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("A=FFFFFFFFFFFF\r\n"));
        EXPECT_EQ(entriesOf(path), QStringList{QStringLiteral("keys.key")}) << "written whole, nothing beside";

        // Removed early, it is gone; its end removes nothing more.
        folder->remove();
        EXPECT_FALSE(folder->made());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(folder->writeFile(QStringLiteral("late"), "x", &error));
        EXPECT_EQ(entriesOf(dir.path()), QStringList());

        folder.emplace(dir.path(), QStringLiteral(".run-"));
        ASSERT_TRUE(folder->made());
        path = folder->path();
        ASSERT_TRUE(folder->writeFile(QStringLiteral("layout.xml"), "<mifarelayout/>", &error));
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "gone with what it held";
    EXPECT_EQ(entriesOf(dir.path()), QStringList());
}

TEST(HeldScratchFolder, AFolderThatCannotBeMadeSaysWhy)
{
    test::TempDir dir;
    const HeldScratchFolder missing(dir.filePath(QStringLiteral("gone")), QStringLiteral(".run-"));
    EXPECT_FALSE(missing.made());
    EXPECT_EQ(missing.error(), ENOENT);
    int error = 0;
    EXPECT_FALSE(missing.writeFile(QStringLiteral("keys.key"), "x", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// What a killed run left goes with the next folder of its kind made beside
// it: a running one's (held, however long unchanged), a fresh one, another
// kind's and another name stay.
TEST(HeldScratchFolder, TheNextRunRemovesWhatAKilledRunLeftAfterTheHour)
{
    test::TempDir dir;
    const struct
    {
        const char *name;
        QString folder;
        int age;
        bool held;
        bool removed;
    } cases[] = {
        {"killed two hours ago", QStringLiteral(".run-Ab12Cd"), 7200, false, true},
        {"still running, unchanged for two hours", QStringLiteral(".run-Ef34Gh"), 7200, true, false},
        {"made a minute ago", QStringLiteral(".run-Ij56Kl"), 60, false, false},
        {"another kind", QStringLiteral(".xlsx-Ab12Cd"), 7200, false, false},
        {"not the run's name", QStringLiteral(".run-Ab12Cd-x"), 7200, false, false},
    };
    std::vector<int> holds;
    for (const auto &c : cases) {
        dir.write(c.folder + QStringLiteral("/keys.key"), "halv");
        setAge(dir.filePath(c.folder), c.age);
        if (c.held) {
            const int fd = ::open(QFile::encodeName(dir.filePath(c.folder)).constData(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            holds.push_back(fd);
        }
    }
    {
        const HeldScratchFolder next(dir.path(), QStringLiteral(".run-"));
        ASSERT_TRUE(next.made());
        const QStringList left = entriesOf(dir.path());
        for (const auto &c : cases)
            EXPECT_EQ(left.contains(c.folder), !c.removed) << c.name;
        EXPECT_TRUE(left.contains(QFileInfo(next.path()).fileName()));

        // A second run beside the first, which has been unchanged for long:
        // the first one's folder is its own while it lives.
        setAge(next.path(), 7200);
        const HeldScratchFolder beside(dir.path(), QStringLiteral(".run-"));
        ASSERT_TRUE(beside.made());
        EXPECT_TRUE(QFileInfo::exists(next.path()));
    }
    for (const int fd : holds)
        ::close(fd);
    EXPECT_EQ(entriesOf(dir.path()).size(), 4);
}

} // namespace held_scratch_folder_test
} // namespace vantix
