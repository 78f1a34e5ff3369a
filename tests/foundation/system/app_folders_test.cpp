/*
 * Checks how the program and module folders, the ini file name, the temp folder and the joined
 * command line are found. Guards set the program-folder override or TMPDIR for one test and put
 * them back afterwards; folder results end with a slash, and the override moves only the program
 * folder.
 */
#include "foundation/system/app_folders.h"

#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/common/tmpdir_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix {
namespace {

TEST(AppFolders, DefaultsToTheExecutablesFolder)
{
    // The default is visible only when the override variable is absent, so a run that sets it
    // skips this test instead of failing it.
    if (qEnvironmentVariableIsSet(kProgramFolderEnv))
        GTEST_SKIP() << kProgramFolderEnv << " is set for this run";
    EXPECT_EQ(GetAppFolder(), QCoreApplication::applicationDirPath() + '/');
    EXPECT_EQ(GetModuleFolder(), QCoreApplication::applicationDirPath() + '/');
    EXPECT_EQ(ModuleFileName(), QCoreApplication::applicationFilePath());
}

TEST(AppFolders, EnvironmentOverridesTheProgramFolderButNotTheModuleFolder)
{
    test::TempDir dir;
    test::ProgramFolderGuard guard(dir.path());
    EXPECT_EQ(GetAppFolder(), QDir(dir.path()).absolutePath() + '/');
    EXPECT_EQ(GetModuleFolder(), QCoreApplication::applicationDirPath() + '/');
}

// A relative override is made absolute against the working folder current when it was read, and
// keeps that answer after the working folder changes back.
TEST(AppFolders, RelativeOverrideStaysWhereItFirstPointed)
{
    test::TempDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    test::ProgramFolderGuard guard("relative-program-folder");
    const QString first = GetAppFolder();
    QDir::setCurrent(before);
    EXPECT_EQ(first, QDir(dir.path()).absolutePath() + "/relative-program-folder/");
    EXPECT_EQ(GetAppFolder(), first);
}

// The folder with a space and capitals is kept as given; the ini name is the executable's base
// name plus ".ini".
TEST(AppFolders, ProgramIniFileLowerCasesOnlyTheFileName)
{
    test::TempDir dir;
    const QString folder = dir.path() + "/Prog Folder";
    test::ProgramFolderGuard guard(folder);
    // The test executable is "test_foundation".
    EXPECT_EQ(GetExeBaseName(), QString("test_foundation"));
    EXPECT_EQ(GetExeBaseNameOnly(), QString("test_foundation"));
    EXPECT_EQ(GetDefaultIniFileName(), QDir(folder).absolutePath() + "/test_foundation.ini");
}

// Argument 0, the program path, is included only when the flag is true; the rest are joined by
// TAB, and a list holding only the path gives an empty string.
TEST(CommandLine, JoinsArgumentsByTab)
{
    EXPECT_EQ(CommandLineListOf({"/opt/vantix", "User=eva", "Project=Demo"}, false),
              QString("User=eva\tProject=Demo"));
    EXPECT_EQ(CommandLineListOf({"/opt/vantix", "User=eva"}, true), QString("/opt/vantix\tUser=eva"));
    EXPECT_EQ(CommandLineListOf({"/opt/vantix"}, false), QString());
    // A leading empty argument gets no TAB in front of the next one.
    EXPECT_EQ(CommandLineListOf({"/opt/vantix", "", "a"}, false), QString("a"));
}

// "--program-folder" is taken out of the joined list in both its "=value" and separate-value
// forms, and ProgramFolderOption returns that value, or an empty string when the option is absent.
TEST(CommandLine, ProgramFolderOptionIsTakenOutOfTheList)
{
    const QStringList joined{"/opt/vantix", "User=eva", "--program-folder=/srv/v", "Project=Demo"};
    EXPECT_EQ(CommandLineListOf(joined, false), QString("User=eva\tProject=Demo"));
    EXPECT_EQ(ProgramFolderOption(joined), QString("/srv/v"));

    const QStringList separate{"/opt/vantix", "--program-folder", "/srv/v", "User=eva"};
    EXPECT_EQ(CommandLineListOf(separate, false), QString("User=eva"));
    EXPECT_EQ(ProgramFolderOption(separate), QString("/srv/v"));

    EXPECT_EQ(ProgramFolderOption({"/opt/vantix", "User=eva"}), QString());
}

// The Windows and system folders are expected empty here; the temp folder must exist and end with
// a slash.
TEST(AppFolders, WindowsFoldersAreEmptyAndTempEndsWithSlash)
{
    EXPECT_EQ(GetWindowsFolder(), QString());
    EXPECT_EQ(GetSystemFolder(), QString());
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
    EXPECT_TRUE(QFileInfo(GetTempFolder()).isDir());
}

// A name made from it never becomes a relative one in the working folder
// (or one at "/"): a missing TMPDIR is given as it is named.
TEST(AppFolders, TheTempFolderIsTheNamedOneEvenWhenItIsMissing)
{
    test::TempDir dir;
    const QString missing = dir.filePath("saknas");
    test::TmpdirGuard temporary(missing);
    EXPECT_EQ(GetTempFolder(), missing + '/');
}

} // namespace
} // namespace vantix
