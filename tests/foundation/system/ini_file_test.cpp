#include "foundation/system/ini_file.h"

#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vantix {
namespace {

class IniAccess : public ::testing::Test
{
protected:
    // The guard takes dir.path(), which is only valid because dir is declared before guard and so
    // is constructed first.
    IniAccess()
        : guard(dir.path())
    {
        ResetIniState();
    }
    ~IniAccess() override { ResetIniState(); }

    // The program INI file of the test executable in the test folder.
    QString globalName() const { return "test_foundation.ini"; }
    // Reads the raw bytes of the program INI file back from the temporary folder, so a test can
    // compare line endings and encoding exactly.
    QByteArray global() const { return dir.read(globalName()); }

    test::TempDir dir;
    test::ProgramFolderGuard guard;
};

TEST_F(IniAccess, ReadsIgnoreCaseTrimAndDropEnclosingQuotes)
{
    // CRLF lines with a leading comment, spaces around a value and a quoted value, so the trimming
    // and the quote dropping can both be seen.
    dir.write(globalName(), "; comment\r\n[Main]\r\n  Language = Svenska  \r\nPath=\"C:\\Prog\\x\"\r\n"
                            "[Other]\r\nLanguage=English\r\n");
    EXPECT_EQ(ReadIniString("main", "LANGUAGE", "x"), QString("Svenska"));
    EXPECT_EQ(ReadIniString("Main", "Path", ""), QString("C:\\Prog\\x"));
    EXPECT_EQ(ReadIniString("Main", "Missing", "def"), QString("def"));
    EXPECT_EQ(ReadIniString("Nowhere", "Language", "def"), QString("def"));
    // The same key in another section is a separate entry.
    EXPECT_EQ(ReadIniString("Other", "Language", ""), QString("English"));
    // Old text replaced by new text in the value read (case-sensitive).
    EXPECT_EQ(ReadIniString("Main", "Path", "", "\\Prog\\", "\\Ny\\"), QString("C:\\Ny\\x"));
    // The lower-case old text does not match "\Prog\", so the value comes back unchanged.
    EXPECT_EQ(ReadIniString("Main", "Path", "", "\\prog\\", "\\Ny\\"), QString("C:\\Prog\\x"));
}

TEST_F(IniAccess, MissingFileGivesDefaultsAndReadLeavesNoFileOpen)
{
    EXPECT_EQ(ReadIniString("Main", "Language", "Svenska"), QString("Svenska"));
    EXPECT_TRUE(ReadIniBool("Main", "Open", true));
    EXPECT_FALSE(IsIniOpen());
    EXPECT_FALSE(QFile::exists(dir.filePath(globalName())));
}

TEST_F(IniAccess, BooleansAreOneAndZero)
{
    dir.write(globalName(), "[B]\r\nA=1\r\nB=0\r\nC=7\r\nD=yes\r\n");
    EXPECT_TRUE(ReadIniBool("B", "A", false));
    EXPECT_FALSE(ReadIniBool("B", "B", true));
    // Any numeric value other than 0 reads as true, here 7.
    EXPECT_TRUE(ReadIniBool("B", "C", false));
    // A value that is not a number gives back the default, so "yes" reads true only when the
    // default is true.
    EXPECT_TRUE(ReadIniBool("B", "D", true));
    EXPECT_FALSE(ReadIniBool("B", "D", false));
    EXPECT_TRUE(WriteIniBool("B", "E", true, false));
    // A true value is stored as the text 1.
    EXPECT_EQ(ReadIniString("B", "E", ""), QString("1"));
}

TEST_F(IniAccess, WritesKeepCommentsOtherLinesAndWindows1252)
{
    dir.write(globalName(), "; Vantix settings\r\n[Main]\r\nLanguage=English\r\n; keep me\r\n\r\n"
                            "[Paths]\r\nProjects=\\Projects\r\n");
    EnsureIniOpen();
    // The existing key is matched ignoring case but keeps its spelling from the file, so the
    // result reads Language=Svenska.
    EXPECT_TRUE(WriteIniString("MAIN", "language", "Svenska", ""));
    // A new key goes after the section's last non-blank line ("; keep me") and before the blank
    // line that ends the section.
    EXPECT_TRUE(WriteIniString("Main", "User", QString::fromUtf8("Åsa €"), ""));
    // A new section is appended at the end of the file, and the ";" and "\" in the value are
    // written as they are.
    EXPECT_TRUE(WriteIniString("New", "Key", "a;b\\c", ""));
    CloseIniFile();
    EXPECT_EQ(
        global(),
        QByteArray("; Vantix settings\r\n[Main]\r\nLanguage=Svenska\r\n; keep me\r\nUser=\xC5sa \x80\r\n\r\n"
                   "[Paths]\r\nProjects=\\Projects\r\n[New]\r\nKey=a;b\\c\r\n"));
    // The ";" inside the value is read back as part of the value, not as the start of a comment.
    EXPECT_EQ(ReadIniString("new", "key", ""), QString("a;b\\c"));
    EXPECT_EQ(ReadIniString("Main", "User", ""), QString::fromUtf8("Åsa €"));
}

TEST_F(IniAccess, ReadPathExpandsAgainstTheProgramFolder)
{
    dir.write(globalName(), "[Paths]\r\nProjects=\\Projects\\Demo\r\nOther=/srv/data\r\n");
    // A value starting with a backslash is taken relative to the program folder, and its
    // backslashes become slashes.
    EXPECT_EQ(ReadIniPath("Paths", "Projects", ""), QDir(dir.path()).absolutePath() + "/Projects/Demo");
    // With "/base/" as the base the result has no doubled slash.
    EXPECT_EQ(ReadIniPath("Paths", "Projects", "", "/base/"), QString("/base/Projects/Demo"));
    EXPECT_EQ(ReadIniPath("Paths", "Other", ""), QString("/srv/data"));
}

TEST_F(IniAccess, WriteEqualToARememberedDefaultRemovesTheKey)
{
    dir.write(globalName(), "[S]\r\nEmpty=x\r\nWord=abc\r\nNever=1\r\nTwo=q\r\n");
    EnsureIniOpen();
    // Read with an empty default, then written empty: removed.
    ReadIniString("S", "Empty", "");
    EXPECT_TRUE(WriteIniString("S", "Empty", "", ""));
    // Default in capitals, written in lower case: removed; another word is written.
    ReadIniString("S", "Word", "HELLO");
    // The key is removed because the remembered default HELLO matches "hello" ignoring case; the
    // fourth argument does not stop the removal.
    EXPECT_TRUE(WriteIniString("S", "Word", "hello", "ignored"));
    // A separate IniFile on the same path already sees the key gone while the file is still open.
    EXPECT_FALSE(IniFile(dir.filePath(globalName())).hasKey("S", "Word"));
    // Here the fourth argument equals HELLO, yet "other" is still written, because only the
    // remembered default decides on removal.
    EXPECT_TRUE(WriteIniString("S", "Word", "other", "HELLO"));
    EXPECT_EQ(ReadIniString("S", "Word", ""), QString("other"));
    // No default ever remembered: always written, also empty.
    EXPECT_TRUE(WriteIniString("S", "Never", "", ""));
    // Two reads with different defaults: either value removes the key.
    ReadIniString("S", "Two", "a");
    ReadIniString("S", "Two", "b");
    EXPECT_TRUE(WriteIniString("S", "Two", "b", ""));
    CloseIniFile();
    // Empty and Two are removed and Never stays with an empty value; Word was removed and then
    // added again, so it now comes after Never.
    EXPECT_EQ(global(), QByteArray("[S]\r\nNever=\r\nWord=other\r\n"));
}

TEST_F(IniAccess, DefaultsAreKeptPerSectionAndKey)
{
    // "AB"+"C" and "A"+"BC" are different keys.
    EnsureIniOpen();
    ReadIniString("AB", "C", "same");
    // The default remembered for section AB and key C does not apply to section A and key BC, so
    // the value is written.
    EXPECT_TRUE(WriteIniString("A", "BC", "same", ""));
    CloseIniFile();
    // The read after CloseIniFile opens the file again on its own.
    EXPECT_EQ(ReadIniString("A", "BC", ""), QString("same"));
}

TEST_F(IniAccess, BooleanDefaultRemovesTheKey)
{
    dir.write(globalName(), "[S]\r\nFlag=1\r\n");
    EXPECT_TRUE(ReadIniBool("S", "Flag", false));
    EXPECT_TRUE(WriteIniBool("S", "Flag", false, false));
    EXPECT_EQ(global(), QByteArray("[S]\r\n"));
}

TEST_F(IniAccess, TwoFilesUsedOneAfterTheOtherDoNotCross)
{
    const QString project = dir.write("Projects/Demo/settings.ini", "[Database]\r\nName=db.sqlite\r\n");
    EnsureIniOpen();
    ReadIniString("Database", "Name", "db.sqlite");
    // Opening the project's file makes it the current one.
    OpenIniFile(project);
    EXPECT_EQ(CurrentIniFileName(), project);
    EXPECT_EQ(ReadIniString("Database", "Name", ""), QString("db.sqlite"));
    EXPECT_TRUE(WriteIniString("Database", "UserID", "eva", ""));
    // The default remembered for the program INI file does not delete here.
    EXPECT_TRUE(WriteIniString("Database", "Name", "db.sqlite", ""));
    CloseIniFile();
    EXPECT_FALSE(QFile::exists(dir.filePath(globalName())));
    EXPECT_EQ(dir.read("Projects/Demo/settings.ini"),
              QByteArray("[Database]\r\nName=db.sqlite\r\nUserID=eva\r\n"));

    // And back: the project's remembered default does not decide here either.
    OpenIniFile(project);
    ReadIniString("Main", "Language", "English");
    CloseIniFile();
    // After CloseIniFile the write goes to the program INI file, which creates it with a new
    // [Main] section.
    EXPECT_TRUE(WriteIniString("Main", "Language", "English", ""));
    EXPECT_EQ(global(), QByteArray("[Main]\r\nLanguage=English\r\n"));
}

TEST_F(IniAccess, FileNameIsFoundIgnoringCase)
{
    dir.write("Settings.INI", "[Database]\r\nName=x\r\n");
    // The file on disk is named Settings.INI, yet opening settings.ini still finds it.
    OpenIniFile(dir.filePath("settings.ini"));
    EXPECT_EQ(ReadIniString("Database", "Name", ""), QString("x"));
    CloseIniFile();
}

TEST_F(IniAccess, FailedWriteReportsFalseAndClosesOnlyItsOwnOpening)
{
    // A folder cannot be written as a file, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkpath("blocked.ini"));
    OpenIniFile(dir.filePath("blocked.ini"));
    EXPECT_FALSE(WriteIniString("S", "K", "v", ""));
    EXPECT_TRUE(IsIniOpen()); // the caller opened it: still open
    CloseIniFile();

    // A directory now stands in place of the program INI file, and the write below opens it only
    // for this call.
    ASSERT_TRUE(QDir(dir.path()).mkpath(globalName()));
    EXPECT_FALSE(WriteIniString("S", "K", "v", ""));
    EXPECT_FALSE(IsIniOpen()); // opened for the call: closed again
}

TEST_F(IniAccess, DeleteNeedsAnOpenFile)
{
    dir.write(globalName(), "[S]\r\nK=v\r\nL=w\r\n");
    // With no file open, DeleteIniKey does nothing and reports false.
    EXPECT_FALSE(DeleteIniKey("S", "K"));
    EnsureIniOpen();
    EXPECT_TRUE(DeleteIniKey("s", "k"));
    // Deleting a key that is not there still reports true.
    EXPECT_TRUE(DeleteIniKey("S", "Missing"));
    CloseIniFile();
    EXPECT_EQ(global(), QByteArray("[S]\r\nL=w\r\n"));
}

TEST(IniFileObject, KeepsOtherLinesAndPermissions)
{
    test::TempDir dir;
    // LF-only lines and a line that is neither a section nor a key=value pair.
    const QString path = dir.write("a.ini", "garbage line\n[S]\nK=1\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    IniFile ini(path);
    EXPECT_TRUE(ini.sectionExists("s"));
    EXPECT_FALSE(ini.sectionExists("T"));
    EXPECT_TRUE(ini.writeString("S", "K", "2"));
    // The file is written back with CRLF line endings, and the unknown line is kept.
    EXPECT_EQ(dir.read("a.ini"), QByteArray("garbage line\r\n[S]\r\nK=2\r\n"));
    // Still private to its owner after the file was replaced.
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    EXPECT_TRUE(permissions.testFlag(QFileDevice::WriteOwner));
    EXPECT_FALSE(permissions.testFlag(QFileDevice::ReadGroup));
    EXPECT_FALSE(permissions.testFlag(QFileDevice::ReadOther));
}

} // namespace
} // namespace vantix
