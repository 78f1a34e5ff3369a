/*
 * Checks the file helpers by their visible effects on real files in a throwaway test::TempDir. The
 * areas covered are names made safe, sizes, dates and parent folders, folder creation, copying and
 * deleting tab-separated lists of files, waiting on a locked file, shortening paths to a width,
 * and the folder dialog driven by timers. ScriptedMessages answers confirmations with the replies
 * listed for it and keeps every message shown, so a test can steer a question and also check that
 * nothing was shown. Each test makes its own folder, so no test sees another's files.
 */
#include "foundation/files/file_operations.h"

#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vantix {
namespace {

TEST(MakeValidFileName, ReplacesUnsafeCharacters)
{
    // One input name, its backslash flag, and the exact name expected back.
    struct Case
    {
        QString name;
        bool allowBackslash;
        QString expected;
    };
    // The a.b.txt case keeps only the last dot, while photo.jpeg loses its only dot. The backslash
    // pair shows the flag: false turns a backslash into an underscore and true keeps it. Tab, 0x7F
    // and the listed high characters are replaced.
    const Case cases[] = {
        {"a.b.txt", false, "a_b.txt"},
        {"photo.jpeg", false, "photo_jpeg"},
        {"a\\b.txt", false, "a_b.txt"},
        {"a\\b.txt", true, "a\\b.txt"},
        {"x\"*/:<>?|y.txt", false, "x________y.txt"},
        {QString("t") + QChar(9) + "b.txt", false, "t_b.txt"},
        // 0x80 (euro) and 0x9F are replaced; 0x91/0x92 (quotes) and Å stay.
        {QString::fromUtf8("€Ÿ‘’Å.txt"), false, QString::fromUtf8("__‘’Å.txt")},
        {QString(QChar(0x7F)) + ".txt", false, "_.txt"},
    };
    // The streamed name marks which input failed, since the loop would otherwise hide it.
    for (const auto &c : cases)
        EXPECT_EQ(MakeValidFileName(c.name, c.allowBackslash), c.expected) << qPrintable(c.name);
}

TEST(SingleFiles, SizesDatesAndParents)
{
    test::TempDir dir;
    // 1536 bytes, so the exact size can be compared.
    const QString file = dir.write("Data.bin", QByteArray(1536, 'x'));
    EXPECT_EQ(GetFileSizeBytes(file), 1536);
    EXPECT_EQ(GetFileSizeBytes(dir.filePath("data.BIN")), 1536); // found ignoring case
    // A missing file reads as size 0 rather than failing, and its date text is empty.
    EXPECT_EQ(GetFileSizeBytes(dir.filePath("missing")), 0);
    EXPECT_FALSE(GetFileSizeText(file).isEmpty());
    EXPECT_FALSE(GetFileDateText(file).isEmpty());
    EXPECT_EQ(GetFileDateText(dir.filePath("missing")), QString());
    // The last part is dropped and the trailing separator kept, for backslash and slash paths
    // alike. A trailing separator ends a folder, so /opt/a/ gives /opt/.
    EXPECT_EQ(GetParentFolder(R"(C:\A\B\)"), QString(R"(C:\A\)"));
    EXPECT_EQ(GetParentFolder("/opt/a/b.txt"), QString("/opt/a/"));
    EXPECT_EQ(GetParentFolder("/opt/a/"), QString("/opt/"));
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(file));
    // An empty path is not taken as the current folder.
    EXPECT_FALSE(FolderExists(""));
}

TEST(Folders, CreateFolderWithParentsOrSayWhyNot)
{
    test::TempDir dir;
    // Made before any call, so every message shown in this test is recorded.
    ScriptedMessages messages;
    // The parents a and b are made along with c.
    EXPECT_TRUE(CreateFolder(dir.filePath("a/b/c")));
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());
    // An existing folder, even written with a trailing slash, counts as success.
    EXPECT_TRUE(CreateFolder(dir.filePath("a/b/c/")));
    // An empty path fails without a message, which the empty-list check below confirms for this
    // and the calls above.
    EXPECT_FALSE(CreateFolder(""));
    EXPECT_TRUE(messages.shown().empty());

    dir.write("file", "x");
    // A path through a regular file cannot become a folder. Unlike the empty path, this failure
    // shows exactly one message naming the path with a slash added.
    EXPECT_FALSE(CreateFolder(dir.filePath("file/sub")));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, QString("String"));
    EXPECT_EQ(messages.shown()[0].text,
              QString("Kan inte skapa katalog \"%1/\"").arg(dir.filePath("file/sub")));
}

TEST(FileOperations, CopyFilesAndFolders)
{
    test::TempDir dir;
    const QString a = dir.write("src/a.txt", "A");
    const QString b = dir.write("src/sub/b.txt", "B");
    dir.write("dst/a.txt", "old");
    // An empty list copies nothing and reports failure.
    EXPECT_FALSE(CopyFiles("", dir.filePath("dst"), false));
    // Entries are tab-separated, and a trailing tab adds no empty entry that would fail the call.
    // A folder is copied with its contents into a folder of the same name under the target.
    EXPECT_TRUE(CopyFiles(a + '\t' + dir.filePath("src/sub") + '\t', dir.filePath("dst"), false));
    // With the last argument false, the existing dst/a.txt is replaced without asking.
    EXPECT_EQ(dir.read("dst/a.txt"), QByteArray("A"));
    EXPECT_EQ(dir.read("dst/sub/b.txt"), QByteArray("B"));
    // One missing source makes the whole call fail.
    EXPECT_FALSE(CopyFiles(dir.filePath("src/missing.txt"), dir.filePath("dst"), false));
    Q_UNUSED(b);
}

TEST(FileOperations, CopyAsksBeforeReplacingWhenToldTo)
{
    test::TempDir dir;
    const QString a = dir.write("src/a.txt", "new");
    dir.write("dst/a.txt", "old");
    {
        // The scripted No refuses the single overwrite question, so the call fails and the old
        // content stays. The braces end this ScriptedMessages before the next one answers Yes.
        ScriptedMessages messages({IdNo});
        EXPECT_FALSE(CopyFiles(a, dir.filePath("dst"), true));
        EXPECT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(dir.read("dst/a.txt"), QByteArray("old"));
    }
    ScriptedMessages messages({IdYes});
    EXPECT_TRUE(CopyFiles(a, dir.filePath("dst"), true));
    EXPECT_EQ(dir.read("dst/a.txt"), QByteArray("new"));
}

TEST(FileOperations, DeleteFilesAndFolders)
{
    test::TempDir dir;
    const QString a = dir.write("a.txt", "A");
    const QString b = dir.write("sub/b.txt", "B");
    EXPECT_FALSE(DeleteFiles("", false, true, false));
    // A file and a folder with its contents go in one tab-separated call.
    EXPECT_TRUE(DeleteFiles(a + '\t' + dir.filePath("sub"), false, true, false));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("sub")));
    // Deleting a file that is already gone fails, yet FileOpAborted stays false: a plain failure
    // is not an abort.
    EXPECT_FALSE(DeleteFiles(a, false, true, false));
    EXPECT_FALSE(FileOpAborted());
    Q_UNUSED(b);
}

TEST(FileOperations, DeleteAskedAndRefusedIsAborted)
{
    test::TempDir dir;
    const QString a = dir.write("a.txt", "A");
    ScriptedMessages messages({IdNo});
    // With the second argument true the user is asked. The scripted No makes the call fail and
    // sets FileOpAborted, while the file stays.
    EXPECT_FALSE(DeleteFiles(a, true, false, false));
    EXPECT_TRUE(FileOpAborted());
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST(FileOperations, DeleteToTheTrash)
{
    test::TempDir home;
    // XDG_DATA_HOME is pointed inside the temp folder so the trash lands under data/Trash/files
    // there. The earlier value is saved first.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    ASSERT_TRUE(QDir(home.path()).mkpath("data"));
    qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
    const QString a = home.write("a.txt", "A");
    const bool ok = DeleteFiles(a, false, true, true);
    // The variable is restored right after the call, before any check, so later tests see the
    // environment as it was.
    qputenv("XDG_DATA_HOME", previous);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(home.read("data/Trash/files/a.txt"), QByteArray("A"));
}

TEST(WaitForFileFree, FreeLockedAndMissingFiles)
{
    test::TempDir dir;
    const QString file = dir.write("busy.dat", "x");
    // A free file passes with a wait of 0, and a missing file fails rather than counting as free.
    EXPECT_TRUE(WaitForFileFree(file, 0));
    EXPECT_FALSE(WaitForFileFree(dir.filePath("missing"), 0));

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // An exclusive flock held on another descriptor makes the file busy, so a wait of 0 gives up
    // at once.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(WaitForFileFree(file, 0));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    // Once the lock is released and the descriptor closed, the file counts as free again.
    EXPECT_TRUE(WaitForFileFree(file, 1));
}

TEST(ShortenPath, KeepsTheFileNameAndFitsTheWidth)
{
    // Widths are measured with the application font, so the checks hold whatever font is
    // installed.
    const QFontMetrics metrics(QApplication::font());
    const QString path = "/home/eva/Projects/Customer/Layouts/Card front.kva";
    EXPECT_EQ(ShortenPathToWidth(path, metrics, 10000), path);
    // Half the full advance forces shortening. The result must fit, contain an ellipsis and keep
    // "/Card front.kva" whole at its end.
    const int width = metrics.horizontalAdvance(path) / 2;
    const QString shortened = ShortenPathToWidth(path, metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(shortened), width);
    EXPECT_TRUE(shortened.contains("..."));
    EXPECT_TRUE(shortened.endsWith("/Card front.kva"));
    // Both a UNC path and a plain slash path come back unchanged.
    EXPECT_EQ(GetUncPath(R"(\\srv\share\a)"), QString(R"(\\srv\share\a)"));
    EXPECT_EQ(GetUncPath("/srv/a"), QString("/srv/a"));
}

// Cancels the folder dialog as soon as it is shown.
void CancelNextDialog()
{
    // BrowseForFolder returns only when its modal dialog closes, so the cancel is queued before
    // the call and fires inside the dialog's loop. Until the dialog is the active modal widget,
    // the lambda queues itself again every 10 ms.
    QTimer::singleShot(10, [] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else
            CancelNextDialog();
    });
}

// Polls like CancelNextDialog, but points the dialog at folder and accepts it.
void AcceptNextDialog(const QString &folder)
{
    QTimer::singleShot(10, [folder] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->setDirectory(folder);
            static_cast<QDialog *>(dialog)->accept(); // public in QDialog
        } else {
            AcceptNextDialog(folder);
        }
    });
}

TEST(BrowseForFolder, CancelReturnsTheStartFolderExactly)
{
    test::TempDir dir;
    CancelNextDialog();
    // On cancel the start folder comes back exactly as passed, with or without its trailing slash.
    EXPECT_EQ(BrowseForFolder(dir.path() + '/', true), dir.path() + '/');
    CancelNextDialog();
    EXPECT_EQ(BrowseForFolder(dir.path(), false), dir.path());
    QString folder = dir.path();
    CancelNextDialog();
    // On cancel, BrowseForFolderEx returns false and leaves the folder it takes by reference
    // unchanged.
    EXPECT_FALSE(BrowseForFolderEx(folder, "Title=Pick\t"));
    EXPECT_EQ(folder, dir.path());
}

TEST(BrowseForFolder, ChosenFolderComesWithTrailingSeparator)
{
    test::TempDir dir;
    QDir(dir.path()).mkpath("Chosen");
    AcceptNextDialog(dir.filePath("Chosen"));
    // An accepted folder comes back with a trailing slash when the second argument is true.
    EXPECT_EQ(BrowseForFolder(dir.path(), true), dir.filePath("Chosen") + '/');
    QString folder = dir.path();
    AcceptNextDialog(dir.filePath("Chosen"));
    EXPECT_TRUE(BrowseForFolderEx(folder, "Title=Pick\t"));
    // BrowseForFolderEx writes the chosen folder into its argument without a trailing slash.
    EXPECT_EQ(folder, dir.filePath("Chosen"));
}

} // namespace
} // namespace vantix
