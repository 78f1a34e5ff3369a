// The program's temporary folder and its private files: nothing left in any
// folder, readable by the owner only, and a folder that is missing, full or
// a file named by the name it was given.
#include "foundation/files/private_temporary_file.h"

#include "foundation/crypto/safe_archive.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vantix {
namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

TEST(PrivateTemporaryFile, LeavesNothingInTheFolderAndIsTheOwnersAlone)
{
    test::TempDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    test::TmpdirGuard chosen(folder);
    EXPECT_EQ(TemporaryFolder(), folder);

    QString error;
    PrivateTemporaryFile file;
    ASSERT_TRUE(file.create(&error)) << error.toStdString();
    ASSERT_TRUE(file.write(QByteArray("kort"), &error));
    EXPECT_EQ(file.size(), 4);
    EXPECT_EQ(entriesOf(folder), QStringList());

    struct stat st = {};
    ASSERT_EQ(::fstat(file.descriptor(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_nlink, 0u);

    // A library that wants a path reads the same bytes through it.
    QFile again(file.path());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("kort"));
}

TEST(PrivateTemporaryFile, AFolderThatIsMissingOrAFileIsNamedAndNothingIsMadeElsewhere)
{
    test::TempDir dir;
    const QString missing = dir.filePath("saknas");
    const QString aFile = dir.write("fil", "x");
    const QStringList working = entriesOf(QDir::currentPath());
    for (const QString &folder : {missing, aFile}) {
        test::TmpdirGuard chosen(folder);
        // Qt names no folder here; the program names the one it was given.
        EXPECT_EQ(TemporaryFolder(), folder);
        QString error;
        PrivateTemporaryFile file;
        EXPECT_FALSE(file.create(&error));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(error, QStringLiteral("den tillfälliga mappen %1 finns inte").arg(folder));
        error.clear();
        EXPECT_EQ(MakeTemporaryFolder(QStringLiteral("vantix-"), &error), QString());
        EXPECT_EQ(error, QStringLiteral("den tillfälliga mappen %1 finns inte").arg(folder));
    }
    EXPECT_EQ(entriesOf(QDir::currentPath()), working);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"fil"}));
}

TEST(PrivateTemporaryFile, AFolderOfItsOwnIsMadeInTheTemporaryFolderForItsOwnerAlone)
{
    test::TempDir dir;
    const QString folder = QDir(dir.path()).canonicalPath();
    test::TmpdirGuard chosen(folder);
    QString error;
    const QString made = MakeTemporaryFolder(QStringLiteral("LayoutEdit_LogoDir_"), &error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(made).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral("LayoutEdit_LogoDir_")));
    EXPECT_EQ(QFileInfo(made).fileName().size(), QStringLiteral("LayoutEdit_LogoDir_").size() + 6);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(MakeTemporaryFolder(QStringLiteral("LayoutEdit_LogoDir_"), &error), made);
}

TEST(PrivateTemporaryFile, AFullFolderIsNamedAtCreationOrAtTheWrite)
{
    test::TempDir dir;
    const QString full = QDir(dir.filePath("full")).absolutePath();
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full folder: " << disk.problem().toStdString();
    test::TmpdirGuard chosen(full);
    QString error;
    PrivateTemporaryFile file;
    // A tmpfs with no byte left still has room for a name: the write fails.
    if (file.create(&error)) {
        EXPECT_FALSE(file.write(QByteArray(64 * 1024, 'x'), &error));
    }
    EXPECT_EQ(error, QStringLiteral("den tillfälliga mappen %1 är full").arg(full));
    EXPECT_EQ(entriesOf(full), QStringList({".filler"}));
}

// A file grown past what may be written (a file size limit, a file
// system's largest file) is told as too big there, not as a full folder:
// the private file's own write and the protected archive that keeps its
// members in one.
TEST(PrivateTemporaryFile, AFileGrownPastTheLimitIsToldTooBigNotFull)
{
    test::TempDir dir;
    const QString folder = QDir(dir.filePath("tmp")).absolutePath();
    QDir().mkpath(folder);
    test::TmpdirGuard chosen(folder);
    // Bytes that do not pack smaller.
    QByteArray member(200 * 1024, '\0');
    QRandomGenerator bytes(42);
    for (char &byte : member)
        byte = char(bytes.bounded(256));
    const QString source = dir.write("medlem.bin", member);
    const struct
    {
        const char *name;
        std::function<bool(QString &)> write;
    } cases[] = {
        {"a private file",
         [](QString &error) {
             PrivateTemporaryFile file;
             return file.create(&error) && file.write(QByteArray(64 * 1024, 'x'), &error);
         }},
        {"a protected archive's members",
         [&](QString &error) {
             const bool ok =
                 CreateSafeArchive(source, dir.filePath("arkiv.kvx"), QStringLiteral("nyckel"), {}, {});
             error = SafeArchiveTemporaryProblem();
             return ok;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const test::LimitedWrite written = test::UnderFileSizeLimit(16 * 1024, c.write);
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(
            written.error,
            QStringLiteral("filen blir för stor för filsystemet i den tillfälliga mappen %1").arg(folder));
        EXPECT_EQ(entriesOf(folder), QStringList());
    }
}

} // namespace
} // namespace vantix
