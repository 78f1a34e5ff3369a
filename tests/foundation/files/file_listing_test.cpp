/*
 * Checks Windows-style file mask matching and the listing functions, which fill a shared result
 * list read back through FoundFiles and FoundFolders. The Listing fixture makes a temporary folder
 * with mixed-case names, a file without an extension, files of 0, 2 and 1024 bytes, a dot-prefixed
 * file and two subfolders, one of them named like a jpg. Listing calls return the number of
 * entries they add. They replace the shared list, except ListFileBaseNamesEx with a false flag,
 * which keeps earlier entries.
 */
#include "foundation/files/file_listing.h"

#include "foundation/format_settings.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

namespace vantix {
namespace {

// Matching ignores case. "*.*" and an empty mask also match names without an extension, and '['
// and '+' are plain characters.
TEST(FileMask, WindowsWildcardRules)
{
    struct Case
    {
        const char *name;
        const char *mask;
        bool matches;
    };
    const Case cases[] = {
        {"A.JPG", "*.jpg", true},
        {"a.jpeg", "*.jpg", false},
        {"noext", "*.*", true},
        {"noext", "", true},
        {"a.b.c", "*.c", true},
        {"card1.kva", "card?.kva", true},
        {"card12.kva", "card?.kva", false},
        {"readme", "readme.*", true},
        {"readme.txt", "README.*", true},
        {"x.kvb", "*.kva", false},
        {"[a].txt", "[a].txt", true},
        {"a+b.txt", "a+b.*", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " / " << c.mask;
}

// The file sizes let the detail tests see the kB rounding, and "Sub.jpg" checks that folders are
// never listed as files even when a mask matches them.
class Listing : public ::testing::Test
{
protected:
    Listing()
    {
        dir.write("B.JPG", "12");
        dir.write("a.jpg", "");
        dir.write("notes", "x");
        dir.write("c.txt", QByteArray(1024, 'c'));
        dir.write(".hidden.jpg", "h");
        QDir(dir.path()).mkpath("Sub.jpg");
        QDir(dir.path()).mkpath("Other");
        // folder ends in '/', while ListFilesWithPath below is given the path without it.
        folder = dir.path() + '/';
    }
    test::TempDir dir;
    QString folder;
};

TEST_F(Listing, AllFilesWithoutHiddenFilesOrFolders)
{
    // The dot-prefixed file is not counted, and names come back sorted without regard to case.
    EXPECT_EQ(ListFiles(folder, "*.*"), 4);
    EXPECT_EQ(FoundFiles(), QStringList({"a.jpg", "B.JPG", "c.txt", "notes"}));
    EXPECT_EQ(ListFiles(folder, ""), 4);
    EXPECT_EQ(CountFiles(folder), 4);
    EXPECT_EQ(CountFiles(folder, "*.JPG"), 2);
}

TEST_F(Listing, OverlappingMasksListAFileOncePerMask)
{
    // Each mask after ';' is applied in turn with no removal of duplicates, so 2 jpgs plus 4 files
    // give 6.
    EXPECT_EQ(ListFiles(folder, "*.jpg;*.*"), 6);
    EXPECT_EQ(FoundFiles(), QStringList({"a.jpg", "B.JPG", "a.jpg", "B.JPG", "c.txt", "notes"}));
}

TEST_F(Listing, WithPathAndBaseNames)
{
    EXPECT_EQ(ListFilesWithPath(dir.path(), "*.txt"), 1);
    EXPECT_EQ(FoundFiles(), QStringList({dir.path() + "/c.txt"}));
    EXPECT_EQ(ListFileBaseNames(folder, "*.jpg;*.txt"), 3);
    EXPECT_EQ(FoundFiles(), QStringList({"a", "B", "c"}));
}

TEST_F(Listing, BaseNamesExKeepsEarlierEntriesUnlessAskedToClear)
{
    ListFiles(folder, "*.txt");
    // Returns 3, which counts the kept entry from the txt listing as well as the two jpgs.
    EXPECT_EQ(ListFileBaseNamesEx(folder, "*.jpg", false), 3);
    EXPECT_EQ(FoundFiles(), QStringList({"c", "a", "B"}));
    EXPECT_EQ(ListFileBaseNamesEx(folder, "*.jpg", true), 2);
    // An empty folder adds nothing, so the two entries from the previous call remain.
    EXPECT_EQ(ListFileBaseNamesEx("", "*.jpg", false), 0);
    EXPECT_EQ(FoundFiles().size(), 2);
}

TEST_F(Listing, EmptyOrMissingFolder)
{
    // Fills the list first so the next line can show that an empty folder clears it.
    ListFiles(folder, "*.*");
    EXPECT_EQ(ListFiles("", "*.*"), 0);
    EXPECT_TRUE(FoundFiles().isEmpty());
    QStringList target{"kept"};
    EXPECT_EQ(ListFileDetailsTo("", "*.*", target), 0);
    EXPECT_EQ(target, QStringList({"kept"}));
    // An empty or missing folder leaves the target unchanged here, but the missing folder passed
    // to ListFileDetailsTo on the next call clears it.
    EXPECT_EQ(ListFileDetailsGrouped(dir.filePath("missing"), "*.*", target), 0);
    EXPECT_EQ(target, QStringList({"kept"}));
    EXPECT_EQ(ListFileDetailsTo(dir.filePath("missing"), "*.*", target), 0);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_EQ(ListFiles(dir.filePath("missing"), "*.*"), 0);
}

TEST_F(Listing, DetailLinesWithSizes)
{
    const ScopedFormat format(FormatSettings::Swedish());
    QStringList target;
    ASSERT_EQ(ListFileDetailsTo(folder, "a.jpg;c.txt", target), 2);
    // A detail line has five tab-separated fields: name, size, a non-empty third field, folder,
    // and an empty fifth field.
    const QStringList empty = target[0].split('\t');
    ASSERT_EQ(empty.size(), 5);
    EXPECT_EQ(empty[0], QString("a.jpg"));
    EXPECT_EQ(empty[1], QString("0 kB"));
    EXPECT_FALSE(empty[2].isEmpty());
    EXPECT_EQ(empty[3], folder);
    EXPECT_EQ(empty[4], QString());
    EXPECT_EQ(target[1].split('\t')[1], QString("2 kB"));

    QStringList grouped{"first"};
    // Lines are appended after the existing "first". This variant reports the empty file as "1
    // kB", while ListFileDetailsTo reports it as "0 kB".
    EXPECT_EQ(ListFileDetailsGrouped(folder, "a.jpg;c.txt", grouped), 2);
    ASSERT_EQ(grouped.size(), 3);
    EXPECT_EQ(grouped[1].split('\t')[1], QString("1 kB"));
    EXPECT_EQ(grouped[2].split('\t')[1], QString("2 kB"));

    EXPECT_EQ(ListFileDetails(folder, "*.txt"), 1);
    EXPECT_TRUE(FoundFiles()[0].startsWith("c.txt\t2 kB\t"));
}

TEST_F(Listing, SubFolders)
{
    EXPECT_EQ(ListSubFolders(folder), 2);
    // Subfolders come back sorted, each with a trailing '/'.
    EXPECT_EQ(FoundFolders(), QStringList({"Other/", "Sub.jpg/"}));
    EXPECT_EQ(ListSubFolders(""), 0);
    EXPECT_TRUE(FoundFolders().isEmpty());
}

// The result is one more than the kilobyte count: 0 bytes gives 1, 1024 bytes gives 2, and 1536
// bytes (1.5 kB) gives 3. EnglishUS adds its ',' thousands separator.
TEST(FileSize, FormatSizeKB)
{
    const ScopedFormat format(FormatSettings::EnglishUS());
    EXPECT_EQ(FormatSizeKB(0), QString("1 kB"));
    EXPECT_EQ(FormatSizeKB(1024), QString("2 kB"));
    EXPECT_EQ(FormatSizeKB(1536), QString("3 kB"));
    EXPECT_EQ(FormatSizeKB(1024LL * 1024 * 5), QString("5,121 kB"));
}

} // namespace
} // namespace vantix
