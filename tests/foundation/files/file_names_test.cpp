/*
 * Checks the conversion between full paths and a stored form relative to a base folder, plus
 * folder, name and extension helpers and the check that keeps a path inside a folder. A stored
 * path starting with '\' hangs below the base, and each leading "..\" climbs one folder from it.
 * Paths are exercised with both '\' and '/' separators, since native bases use '/'. An empty base
 * means the program folder, which ProgramFolderGuard redirects to a temporary folder.
 */
#include "foundation/files/contained_path.h"
#include "foundation/files/file_names.h"

#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vantix {
namespace {

struct PathCase
{
    const char *input;
    const char *base;
    const char *expected;
};

// UNC, drive and absolute '/' paths pass through unchanged. "..Layout" with no separator is still
// placed under the base, and an empty input stays empty.
TEST(StoredPathForms, ExpandsEveryStoredForm)
{
    const PathCase cases[] = {
        {R"(\Layout\a.kvb)", R"(C:\Prog\)", R"(C:\Prog\Layout\a.kvb)"},
        {R"(..\Data\x.mdb)", R"(C:\Prog\Bin\)", R"(C:\Prog\Data\x.mdb)"},
        {R"(..\..\x)", R"(C:\A\B\)", R"(C:\x)"},
        {R"(\\srv\share\a)", R"(C:\Prog\)", R"(\\srv\share\a)"},
        {R"(D:\a)", R"(C:\Prog\)", R"(D:\a)"},
        {R"(..Layout)", R"(C:\Prog\)", R"(C:\Prog\Layout)"},
        {"", R"(C:\Prog\)", ""},
        // Native bases: the relative part comes out with "/".
        {R"(\Layout\a.kvb)", "/opt/vantix/", "/opt/vantix/Layout/a.kvb"},
        {R"(..\Data\x.db)", "/opt/vantix/bin/", "/opt/vantix/Data/x.db"},
        {"/home/eva/x.db", "/opt/vantix/", "/home/eva/x.db"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandStoredPath(c.input, c.base), QString(c.expected)) << c.input << " in " << c.base;
}

// A stored form is made only when the whole base, compared without regard to case, is a prefix.
// "C:\Prog" without the separator and "/opt/application" therefore stay as given, and the stored
// form always uses '\'.
TEST(StoredPathForms, MakesStoredFormOnlyBelowTheBase)
{
    const PathCase cases[] = {
        {R"(C:\Prog\Layout\a.kvb)", R"(C:\Prog\)", R"(\Layout\a.kvb)"},
        {R"(c:\prog\x)", R"(C:\PROG\)", R"(\x)"},
        {R"(C:\Program Files\x)", R"(C:\Prog\)", R"(C:\Program Files\x)"},
        {R"(C:\Prog)", R"(C:\Prog\)", R"(C:\Prog)"},
        // The base somewhere inside the path is no prefix.
        {"/home/u/opt/app/x", "/opt/app/", "/home/u/opt/app/x"},
        {"/opt/app/Layout/a.kvb", "/opt/app/", R"(\Layout\a.kvb)"},
        {"/opt/application/a", "/opt/app/", "/opt/application/a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeStoredPath(c.input, c.base), QString(c.expected)) << c.input << " in " << c.base;
}

TEST(StoredPathForms, EmptyBaseMeansProgramFolderAndRoundTrips)
{
    test::TempDir dir;
    test::ProgramFolderGuard guard(dir.path());
    const QString file = dir.path() + "/Layout/a.kvb";
    // Making the stored form and expanding it again returns the original path.
    EXPECT_EQ(MakeStoredPath(file), QString(R"(\Layout\a.kvb)"));
    EXPECT_EQ(ExpandStoredPath(R"(\Layout\a.kvb)"), file);
}

// The second argument keeps the trailing separator. A last segment with a dot counts as a file and
// one without counts as a folder, so "C:\A\B" stays whole. A bare name gives "\".
TEST(FileNames, FolderOfPath)
{
    EXPECT_EQ(GetFolderOfPath(R"(C:\A\b.txt)", true), QString(R"(C:\A\)"));
    EXPECT_EQ(GetFolderOfPath(R"(C:\A\B)", true), QString(R"(C:\A\B\)"));
    EXPECT_EQ(GetFolderOfPath(R"(C:\A.B)", true), QString(R"(C:\)"));
    EXPECT_EQ(GetFolderOfPath("b.txt", true), QString(R"(\)"));
    EXPECT_EQ(GetFolderOfPath(R"(C:\A\b.txt)", false), QString(R"(C:\A)"));
    EXPECT_EQ(GetFolderOfPath("", true), QString());
    EXPECT_EQ(GetFolderOfPath("/opt/a/b.txt", true), QString("/opt/a/"));
}

// Every trailing separator is removed, but a lone "/" root is kept, and an empty path gets no
// separator.
TEST(FileNames, TrailingSeparators)
{
    EXPECT_EQ(RemoveTrailingBackslash(R"(C:\A\\\)"), QString(R"(C:\A)"));
    EXPECT_EQ(AddTrailingBackslash(""), QString());
    EXPECT_EQ(AddTrailingBackslash(R"(C:\A)"), QString(R"(C:\A\)"));
    EXPECT_EQ(AddTrailingBackslash("/opt/a"), QString("/opt/a/"));
    EXPECT_EQ(AddTrailingBackslash("/opt/a/"), QString("/opt/a/"));
    EXPECT_EQ(RemoveTrailingBackslash("/"), QString("/"));
}

TEST(FileNames, ParentFolder)
{
    EXPECT_EQ(ParentFolderOf(R"(C:\A\B\)"), QString(R"(C:\A\)"));
    EXPECT_EQ(ParentFolderOf(R"(C:\A\b.txt)"), QString(R"(C:\A\)"));
    EXPECT_EQ(ParentFolderOf(R"(C:\A)"), QString(R"(C:\)"));
    EXPECT_EQ(ParentFolderOf("/opt/a/b/"), QString("/opt/a/"));
    EXPECT_EQ(ParentFolderOf("/opt"), QString("/"));
    EXPECT_EQ(ParentFolderOf("/"), QString("/"));
    // Climbing above the root stops at "/".
    EXPECT_EQ(ExpandStoredPath(R"(..\..\..\x)", "/a/b/"), QString("/x"));
}

// Only a dot in the final segment starts an extension. In a Windows path a drive colon ends the
// folder part, while in a '/' path a colon is part of the name.
TEST(FileNames, NamesAndExtensions)
{
    EXPECT_TRUE(HasExtension("a.KVB", "kvb"));
    EXPECT_FALSE(HasExtension("a.kvbx", "kvb"));
    EXPECT_EQ(ExtractExtNoDot("a.tar.gz"), QString("gz"));
    EXPECT_EQ(ExtractExtNoDot(R"(C:\a.b\noext)"), QString());
    EXPECT_EQ(RemoveExtension("a.tar.gz"), QString("a.tar"));
    EXPECT_EQ(RemoveExtension("/opt/a.b/noext"), QString("/opt/a.b/noext"));
    EXPECT_EQ(ExtractFileNameOnly(R"(C:\Prog\a.kvb)", false), QString("a"));
    EXPECT_EQ(ExtractFileNameOnly(R"(C:\Prog\a.kvb)", true), QString("a.kvb"));
    EXPECT_EQ(ExtractFileNameOnly("C:a.kvb", true), QString("a.kvb"));
    EXPECT_EQ(ExtractFileNameOnly("/opt/x:y.txt", true), QString("x:y.txt"));
    EXPECT_EQ(ExtractFileNameOnly("", true), QString());
}

// PathInsideFolder joins and cleans the path. It gives an empty string for any result outside the
// folder or equal to it, and for absolute or empty input. A leading ':' is kept as part of a name.
TEST(ContainedPath, OnlyPathsInsideTheFolderAreGiven)
{
    const QString folder = QStringLiteral("/srv/target");
    struct Case
    {
        const char *relative, *expected;
    };
    const Case cases[] = {
        {"a.txt", "/srv/target/a.txt"},
        {":escaped.txt", "/srv/target/:escaped.txt"},
        {":1/x", "/srv/target/:1/x"},
        {"sub/../b.txt", "/srv/target/b.txt"},
        {"./c", "/srv/target/c"},
        {"..", ""},
        {"../target2/x", ""},
        {"sub/../../x", ""},
        {"/etc/passwd", ""},
        {".", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathInsideFolder(folder, c.relative), c.expected) << c.relative;
    EXPECT_EQ(PathInsideFolder("/srv/target/", "a"), "/srv/target/a");
    EXPECT_TRUE(IsPathInsideFolder("/srv/target/x/../y", folder));
    // A sibling that only shares the folder's text as a prefix is not inside, and neither is the
    // folder itself.
    EXPECT_FALSE(IsPathInsideFolder("/srv/targetx", folder));
    EXPECT_FALSE(IsPathInsideFolder(folder, folder));
    // A relative folder is taken from the current folder, a leading ":" included.
    EXPECT_EQ(CleanAbsolutePath(":x"), QDir::currentPath() + "/:x");
    EXPECT_TRUE(IsPathInsideFolder(":x/y", ":x"));
}

} // namespace
} // namespace vantix
